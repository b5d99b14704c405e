#pragma once
// Who holds the line. One request and its replies, a run, a scan or a
// settings read or write is an exchange; whatever cuts one short ends it
// through here, so that every cause leaves the same idle state behind.
#include <cstdint>
#include <string>
#include <vector>

namespace kvt {

enum class EndCause {
    SendFailed,   // a frame could not be written
    OutOfMemory,  // the event that was part of it ran out of memory
    PortLost,     // the port vanished, or was closed by hand
    Restart,      // a controller reported that it restarted
};

class Exchanges {
public:
    virtual ~Exchanges() = default;
    // A run, jog, stage reset, scan, read or write holds the line.
    virtual bool busy() const = 0;
    // Ends what holds the line (for a restart: what involves `controller`).
    virtual void end(EndCause cause, std::uint8_t controller = 0) = 0;
    // One line for each exchange that closing the port now would cut short.
    virtual std::vector<std::string> atRisk() const = 0;

protected:
    Exchanges() = default;
    Exchanges(const Exchanges&) = default;
    Exchanges& operator=(const Exchanges&) = default;
};

}  // namespace kvt
