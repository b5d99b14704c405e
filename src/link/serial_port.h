#pragma once
// The serial-port seam: the only way the core reaches the line.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kvt {

// Why a port could not be opened, where the adapter can tell: the operator
// is told what to do about these two.
enum class PortFault {
    Other,
    NoPermission,  // the user may not open the device
    InUse,         // another program holds it
    Missing,       // no such device (the adapter is not plugged in)
};

// How an open port was lost, as the adapter saw it at the failure. A kind,
// never the port's text: that is in the toolkit's language, or left over
// from an earlier call.
enum class PortLoss {
    Removed,      // the device went away: the adapter pulled out
    ReadFailed,   // reads fail or meet the end: the other end closed
    WriteFailed,  // writes fail
};

// Raised by every port operation that fails; the text is the port's own,
// and the core shows it to the operator unchanged.
class SerialError : public std::runtime_error {
public:
    explicit SerialError(const std::string& text, PortFault fault = PortFault::Other,
                         std::string group = {})
        : std::runtime_error(text), fault_(fault), group_(std::move(group))
    {
    }
    PortFault fault() const { return fault_; }
    // NoPermission: the group that owns the device, if the adapter knows it.
    const std::string& group() const { return group_; }

private:
    PortFault fault_;
    std::string group_;
};

struct LineSettings {
    int baud = 9600;
    int dataBits = 8;
    char parity = 'n';
    int stopBits = 1;
    std::string text() const;  // "9600,n,8,1"
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Port names in the order the system enumerates them.
    virtual std::vector<std::string> portNames() = 0;
    virtual void open(const std::string& name, const LineSettings& settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Drops whatever is waiting in the input buffer.
    virtual void discardInput() = 0;
    // One call per frame: the bytes must leave in one write.
    virtual void write(const std::vector<std::uint8_t>& bytes) = 0;
};

}  // namespace kvt
