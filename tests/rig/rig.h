#pragma once
// The test rig: the core with a fake view, a virtual clock, a recording port
// and an in-memory profile. Tests press controls, type, advance time and look
// at frames, log lines, messages and control states.
#include <cstdint>
#include <string>
#include <vector>

#include "panel/stage_ctrl.h"
#include "rig/fake_profile.h"
#include "rig/fake_view.h"
#include "rig/recording_port.h"
#include "rig/virtual_clock.h"

namespace kvt::test {

using Bytes = std::vector<std::uint8_t>;

// The ten bytes of a frame from its payload, for expectations.
Bytes frameOf(std::initializer_list<int> payload);
// "11 11 40 01 44 ..." for readable failures.
std::string hex(const Bytes& b);

struct Rig {
    FakeView view;
    VirtualClock clock;
    RecordingPort port;
    FakeProfile profile;
    StageCtrl ctrl{port, clock, view, profile};

    explicit Rig(std::vector<std::string> ports = {"COM1"});

    void start() { ctrl.onInit(); }
    void press(int ctl) { ctrl.onCommand(ctl); }
    void type(int ctl, const std::string& t) { view.type(ctl, t); }
    void choose(int ctl, int index)
    {
        view.select(ctl, index);
        ctrl.onCommand(ctl);
    }
    void receive(const Bytes& b) { ctrl.onReceive(b.data(), b.size()); }
    void advance(std::int64_t ms) { clock.advance(ms); }
    // Start-up, then Connect on the first listed port.
    void connect();
    std::vector<std::string> frames() const;  // hex of every write
};

}  // namespace kvt::test
