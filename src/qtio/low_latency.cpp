/*
 * Shortens the receive delay of a USB serial adapter by two means, a driver flag and a timer file
 * in sysfs. engage() checks that the port is USB, changes what it can and records the earlier
 * values of just those changes; restore() writes them back and forgets them. Both reach the system
 * through DriverAccess, which uses ioctl and files on Linux and refuses everything elsewhere.
 */
#include "qtio/low_latency.h"

#include <fstream>

#ifdef __linux__
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <climits>
#include <cstdlib>
#endif

namespace kvt {

namespace {

std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

#ifdef __linux__
static_assert(kLowLatencyFlag == ASYNC_LOW_LATENCY);

class SystemAccess : public DriverAccess {
public:
    std::optional<int> serialFlags(int fd) override
    {
        serial_struct s{};
        if (ioctl(fd, TIOCGSERIAL, &s) != 0) return std::nullopt;
        return s.flags;
    }
    bool setSerialFlags(int fd, int flags) override
    {
        serial_struct s{};
        // TIOCSSERIAL takes the whole structure, so the current one is read first; otherwise the
        // zeroed fields would be sent along with the flags.
        if (ioctl(fd, TIOCGSERIAL, &s) != 0) return false;
        s.flags = flags;
        return ioctl(fd, TIOCSSERIAL, &s) == 0;
    }
    std::optional<std::string> readText(const std::string& path) override
    {
        std::ifstream in(path);
        std::string s;
        if (!in || !std::getline(in, s)) return std::nullopt;
        return s;
    }
    bool writeText(const std::string& path, const std::string& text) override
    {
        std::ofstream out(path);
        if (!out) return false;
        out << text;
        // The text sits in the stream's buffer until flushed, so a driver's refusal of the value
        // only shows in the stream's state after this.
        out.flush();
        return static_cast<bool>(out);
    }
    std::string resolve(const std::string& path) override
    {
        char buf[PATH_MAX];
        return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
    }
};
#else
class SystemAccess : public DriverAccess {
public:
    std::optional<int> serialFlags(int) override { return std::nullopt; }
    bool setSerialFlags(int, int) override { return false; }
    std::optional<std::string> readText(const std::string&) override { return std::nullopt; }
    bool writeText(const std::string&, const std::string&) override { return false; }
    std::string resolve(const std::string&) override { return {}; }
};
#endif

}  // namespace

DriverAccess& systemDriverAccess()
{
    static SystemAccess access;
    return access;
}

bool LowLatency::isUsbSerial(DriverAccess& sys, const std::string& devicePath)
{
    const std::string name = baseName(devicePath);
    if (name.empty()) return false;
    // The tty's device sits below a USB interface in the device tree.
    const std::string device = sys.resolve("/sys/class/tty/" + name + "/device");
    // For /dev/ttyUSB0 the link of ttyUSB0 is followed to its full device path, which has a part
    // such as "/usb1". A port without a device link resolves to an empty string and counts as not
    // USB.
    return device.find("/usb") != std::string::npos;
}

std::string LowLatency::engage(int fd, const std::string& devicePath)
{
    // Values saved from an earlier port must not be written back to this one.
    savedFlags_.reset();
    timerPath_.clear();
    if (!isUsbSerial(sys_, devicePath)) return {};
    std::string done;
    // A flag that was already set is not saved, so restore() leaves it on.
    if (const auto flags = sys_.serialFlags(fd); flags && !(*flags & kLowLatencyFlag)) {
        if (sys_.setSerialFlags(fd, *flags | kLowLatencyFlag)) {
            savedFlags_ = *flags;
            done = "low-latency mode on";
        }
    }
    // Some drivers expose the adapter's timer itself (writable without root
    // only where the system allows it). Read after the flag: the flag may
    // already have shortened it.
    const std::string timer = "/sys/class/tty/" + baseName(devicePath) + "/device/latency_timer";
    if (const auto ms = sys_.readText(timer)) {
        const std::string before = trimmed(*ms);
        // A file holding "16" is saved as "16" and set to 1. If it already holds 1 or the write is
        // refused, timerPath_ stays empty and restore() leaves the timer alone; the value is then
        // mentioned only if the flag was changed.
        if (before != "1" && !before.empty() && sys_.writeText(timer, "1")) {
            timerPath_ = timer;
            savedTimer_ = before;
            if (!done.empty()) done += ", ";
            done += "latency timer " + before + " ms -> 1 ms";
        } else if (!done.empty()) {
            done += ", latency timer " + before + " ms";
        }
    }
    if (done.empty()) return {};
    return devicePath + ": USB serial adapter, " + done;
}

std::string LowLatency::restore(int fd)
{
    std::string done;
    if (!timerPath_.empty()) {
        if (sys_.writeText(timerPath_, savedTimer_)) done = "latency timer " + savedTimer_ + " ms";
        timerPath_.clear();
    }
    // This needs the descriptor still open, so restore() has to run before the port is closed. The
    // saved flags are dropped even when the driver refuses them, so there is no second try.
    if (savedFlags_) {
        if (sys_.setSerialFlags(fd, *savedFlags_)) {
            if (!done.empty()) done += ", ";
            done += "low-latency mode off";
        }
        savedFlags_.reset();
    }
    return done.empty() ? done : "restored " + done;
}

}  // namespace kvt
