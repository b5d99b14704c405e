// The low-latency request for USB serial adapters: asked for when the port is
// a USB adapter, the old setting put back at close, nothing done (and nothing
// said) anywhere else.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <map>

#include "qtio/low_latency.h"
#include "qtio/ms_comm.h"

namespace kvt {
namespace {

// The system as a USB adapter's driver shows it, or a terminal that has none.
struct FakeDriver : DriverAccess {
    std::map<std::string, std::string> links;  // device tree links
    std::map<std::string, std::string> files;
    // Empty stands for a descriptor whose driver has no serial flags, which is what the real
    // access reports for a pseudo-terminal further down.
    std::optional<int> flags;
    bool flagsSettable = true;
    bool filesWritable = true;
    std::vector<std::string> calls;

    std::optional<int> serialFlags(int) override { return flags; }
    bool setSerialFlags(int, int f) override
    {
        // Logged before the refusal is decided, so a refused attempt leaves a trace too and an
        // empty log proves that nothing was even tried.
        calls.push_back("flags " + std::to_string(f));
        if (!flagsSettable) return false;
        flags = f;
        return true;
    }
    std::optional<std::string> readText(const std::string& path) override
    {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    }
    bool writeText(const std::string& path, const std::string& text) override
    {
        calls.push_back(path + " " + text);
        // Only a path already in the map can be written, so clearing the map is enough to play a
        // driver without a latency timer.
        if (!filesWritable || !files.count(path)) return false;
        // The newline keeps a written value in the same form as the initial "16\n"; writing "1"
        // reads back as "1\n".
        files[path] = text + "\n";
        return true;
    }
    std::string resolve(const std::string& path) override
    {
        auto it = links.find(path);
        return it == links.end() ? std::string() : it->second;
    }
};

const char* const kTimer = "/sys/class/tty/ttyUSB0/device/latency_timer";

FakeDriver usbAdapter()
{
    FakeDriver d;
    d.links["/sys/class/tty/ttyUSB0/device"] =
        "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0";
    // A nonzero start value shows that the low-latency flag is added to the bits already there and
    // that restoring keeps them.
    d.flags = 0x10000000;
    d.files[kTimer] = "16\n";
    return d;
}

TEST(LowLatency, AUsbAdapterGetsItAndHasItsSettingsBackAtClose)
{
    FakeDriver d = usbAdapter();
    LowLatency l(d);
    EXPECT_EQ(l.engage(7, "/dev/ttyUSB0"),
              "/dev/ttyUSB0: USB serial adapter, low-latency mode on, latency timer 16 ms -> 1 ms");
    EXPECT_EQ(*d.flags, 0x10000000 | kLowLatencyFlag);
    EXPECT_EQ(d.files[kTimer], "1\n");
    EXPECT_EQ(l.restore(7), "restored latency timer 16 ms, low-latency mode off");
    EXPECT_EQ(*d.flags, 0x10000000);
    EXPECT_EQ(d.files[kTimer], "16\n");
    // Nothing left to put back a second time.
    d.calls.clear();
    // The first restore uses up what engage remembered, so this one returns an empty text and
    // makes no driver call. The log is cleared beforehand because engage and the first restore
    // filled it.
    EXPECT_EQ(l.restore(7), "");
    EXPECT_TRUE(d.calls.empty());
}

TEST(LowLatency, WhatTheSystemRefusesIsLeftAloneAndWhatItAllowsIsDone)
{
    struct Case {
        const char* name;
        bool flagsSettable, filesWritable, hasTimer;
        std::string said;
    };
    // The flag and the timer succeed or fail independently. A timer that can't be written is still
    // reported with its value but without an arrow, as in "16 ms", and when neither change is
    // accepted the text is empty although the port is a USB adapter.
    const Case cases[] = {
        {"timer needs root", true, false, true,
         "/dev/ttyUSB0: USB serial adapter, low-latency mode on, latency timer 16 ms"},
        {"flag refused, timer writable", false, true, true,
         "/dev/ttyUSB0: USB serial adapter, latency timer 16 ms -> 1 ms"},
        {"both refused", false, false, true, ""},
        {"no timer exposed", true, true, false, "/dev/ttyUSB0: USB serial adapter, low-latency mode on"},
    };
    for (const Case& c : cases) {
        FakeDriver d = usbAdapter();
        d.flagsSettable = c.flagsSettable;
        d.filesWritable = c.filesWritable;
        if (!c.hasTimer) d.files.clear();
        LowLatency l(d);
        EXPECT_EQ(l.engage(3, "/dev/ttyUSB0"), c.said) << c.name;
        // Counted after engage, because attempts refused there are logged as well; the difference
        // is then the work of restore alone. With the timer refused that is one call, with both
        // refused none.
        const std::size_t before = d.calls.size();
        l.restore(3);
        // Only what was changed is put back.
        std::size_t expected = 0;
        if (c.flagsSettable) ++expected;
        if (c.filesWritable && c.hasTimer) ++expected;
        EXPECT_EQ(d.calls.size() - before, expected) << c.name;
        EXPECT_EQ(*d.flags, 0x10000000) << c.name;
    }
}

TEST(LowLatency, OtherPortsAreNotTouched)
{
    // Only ttyS0 has a link, and it leads to a device that isn't on USB; the other three paths
    // resolve to an empty string.
    for (const char* path : {"/dev/pts/4", "/dev/ttyS0", "COM3", ""}) {
        FakeDriver d;
        d.links["/sys/class/tty/ttyS0/device"] = "/sys/devices/pnp0/00:04";
        // The flags are readable and settable here, so leaving them alone has to come from the
        // kind of port and not from a driver that refuses.
        d.flags = 0;
        LowLatency l(d);
        EXPECT_EQ(l.engage(5, path), "") << path;
        EXPECT_EQ(l.restore(5), "") << path;
        EXPECT_TRUE(d.calls.empty()) << path;
    }
}

TEST(LowLatency, APseudoTerminalOpensAsBeforeAndNothingIsSaid)
{
    // The system's own access on a real terminal: it has no serial driver
    // flags and no device tree entry.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    // The terminal side can't be opened until both grantpt and unlockpt have succeeded on the
    // master.
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // Copied at once, since ptsname returns a static buffer that a later call may overwrite.
    const std::string path = ptsname(master);
    std::vector<std::string> notes;
    {
        CMSComm comm;
        // Hooked up before open, so that a note sent while opening would be caught.
        comm.onNote = [&](const std::string& t) { notes.push_back(t); };
        comm.open(path, LineSettings{});
        EXPECT_TRUE(comm.isOpen());
        // A second descriptor on the same terminal, used to question the real driver access
        // directly. O_NOCTTY keeps it from becoming the controlling terminal of the test process.
        const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        EXPECT_FALSE(systemDriverAccess().serialFlags(fd).has_value());
        ::close(fd);
        comm.close();
    }
    EXPECT_TRUE(notes.empty());
    ::close(master);
}

TEST(LowLatency, TheSerialAdapterAsksAtOpenAndPutsBackAtClose)
{
    // A terminal that the fake system shows as a USB adapter.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string path = ptsname(master);
    // The part after the last slash: "/dev/pts/4" gives "4", so the faked link is
    // /sys/class/tty/4/device.
    const std::string name = path.substr(path.rfind('/') + 1);
    FakeDriver d;
    d.links["/sys/class/tty/" + name + "/device"] = "/sys/devices/usb1/1-2/1-2:1.0/" + name;
    // No timer file is added, so the flag is the only thing to change and neither note mentions a
    // latency timer.
    d.flags = 0;
    std::vector<std::string> notes;
    // Declared after the fake driver and the notes, so it is destroyed before them.
    CMSComm comm(nullptr, d);
    comm.onNote = [&](const std::string& t) { notes.push_back(t); };
    comm.open(path, LineSettings{});
    EXPECT_EQ(d.flags, kLowLatencyFlag);
    comm.close();
    EXPECT_EQ(d.flags, 0);
    // Stops the test here if a note is missing, because both are indexed next.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], path + ": USB serial adapter, low-latency mode on");
    EXPECT_EQ(notes[1], "restored low-latency mode off");
    ::close(master);
}

}  // namespace
}  // namespace kvt
