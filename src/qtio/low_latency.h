#pragma once
// Low latency for USB serial adapters. Such an adapter holds received bytes
// until its latency timer runs out (16 ms on common chips) before it hands
// them on, and that wait falls between every reply and the next frame. While
// the port is open the driver is asked for its low-latency mode; what it had
// before is put back at close. A port that refuses works as before.
#include <optional>
#include <string>

namespace kvt {

// What the system offers for it; tests bring a fake.
class DriverAccess {
public:
    virtual ~DriverAccess() = default;
    // The serial driver's flags (TIOCGSERIAL), none when it has none.
    virtual std::optional<int> serialFlags(int fd) = 0;
    virtual bool setSerialFlags(int fd, int flags) = 0;
    // Small text files of the device tree; none when absent or unreadable.
    virtual std::optional<std::string> readText(const std::string& path) = 0;
    virtual bool writeText(const std::string& path, const std::string& text) = 0;
    // Where a link of the device tree leads, empty when nowhere.
    virtual std::string resolve(const std::string& path) = 0;
};

// The system's own access; on systems without these controls it finds none.
DriverAccess& systemDriverAccess();

// The serial driver's low-latency flag (ASYNC_LOW_LATENCY).
constexpr int kLowLatencyFlag = 1 << 13;

class LowLatency {
public:
    explicit LowLatency(DriverAccess& sys) : sys_(sys) {}

    // Asks for low latency on an open port (devicePath as /dev/ttyUSB0). Says
    // what was done; empty when nothing was (not a USB adapter, or refused).
    std::string engage(int fd, const std::string& devicePath);
    // Puts back what engage changed; says what it put back, empty when nothing.
    std::string restore(int fd);

    static bool isUsbSerial(DriverAccess& sys, const std::string& devicePath);

private:
    DriverAccess& sys_;
    std::optional<int> savedFlags_;
    std::string timerPath_;
    std::string savedTimer_;
};

}  // namespace kvt
