#pragma once
// A clock that moves only when the test says so; timers and one-shots fire in
// time order as it advances. It keeps microseconds so that a simulated line's
// byte times are not rounded up to whole milliseconds at every reply; the core
// and the tests read whole milliseconds.
#include <cstdint>
#include <functional>
#include <map>

#include "base/clock.h"

namespace kvt::test {

class VirtualClock : public Clock {
public:
    std::function<void(int)> onTimer;  // the window's timer handler

    void startTimer(int id, int periodMs) override;
    void stopTimer(int id) override { timers_.erase(id); }
    void singleShot(int ms, std::function<void()> fn) override;
    std::uint32_t tickCount() override { return static_cast<std::uint32_t>(now()); }

    bool running(int id) const { return timers_.count(id) != 0; }
    int period(int id) const
    {
        auto it = timers_.find(id);
        return it == timers_.end() ? 0 : it->second.period;
    }
    std::int64_t now() const { return nowUs_ / 1000; }
    std::int64_t nowUs() const { return nowUs_; }
    // Fires everything due up to now + ms, in time order.
    void advance(std::int64_t ms);
    // Extra work that the clock drives (a simulated bus), called at its own due
    // times, in microseconds.
    void addDriver(std::function<std::int64_t()> nextDue, std::function<void(std::int64_t)> runUntil);
    void setStart(std::int64_t ms) { nowUs_ = ms * 1000; }

private:
    struct Timer {
        int period;
        std::int64_t dueUs;
    };
    std::map<int, Timer> timers_;
    std::multimap<std::int64_t, std::function<void()>> shots_;  // by due time in us
    std::int64_t nowUs_ = 0;
    std::function<std::int64_t()> driverDue_;
    std::function<void(std::int64_t)> driverRun_;
};

}  // namespace kvt::test
