#pragma once
// Timers and clock seam. Window timers tick by id; a pause hands its
// continuation to a one-shot so the event loop never blocks.
#include <cstdint>
#include <functional>

namespace kvt {

enum TimerId : int {
    RunTimerId = 1,       // 100 ms, watches a synchronized move
    SettingsTimerId = 2,  // 5000 ms, settings read/write time-out
    ScanTimerId = 5,      // 250 ms, drives the bus scan
    PortWatchTimerId = 6, // 1500 ms while disconnected, follows the system's ports
    ReplyTimerId = 7,     // the deadline of the reply a run or a jog waits for
    PulseReplyTimerId = 8,  // the deadline of the reply a pulse output waits for
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual void startTimer(int id, int periodMs) = 0;
    virtual void stopTimer(int id) = 0;
    virtual void singleShot(int ms, std::function<void()> fn) = 0;
    // Milliseconds since some fixed point; wraps at 2^32.
    virtual std::uint32_t tickCount() = 0;
};

}  // namespace kvt
