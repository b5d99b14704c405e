/*
 * Closes the loop between the core and a simulated bus. A frame written to the port enters the bus
 * at once, and what the bus puts out is logged and handed to the core while the port is open. The
 * clock drives the bus, and since one counts microseconds and the other nanoseconds, times are
 * converted at each crossing.
 */
#include "rig/sim_rig.h"

#include <gtest/gtest.h>

#include <limits>

namespace kvt::test {

SimRig::SimRig(const std::vector<sim::ControllerSpec>& controllers, std::vector<std::string> ports)
    : Rig(std::move(ports)), bus(controllers)
{
    bus.timeSource = [this] { return clock.nowUs() * 1000; };
    port.peer = [this](const Bytes& b) { bus.receive(b, clock.nowUs() * 1000); };
    bus.output = [this](const sim::Bytes& b) {
        // Nothing listens on a closed port.
        if (!port.isOpen()) return;
        arrivals.push_back({clock.now(), clock.nowUs(), b});
        ctrl.onReceive(b.data(), b.size());
    };
    bus.onVanish = [this](const std::string&) {
        // Marked closed first, so the core already sees a closed port while it handles the loss.
        port.open_ = false;
        ctrl.onPortLost(PortLoss::Removed);
    };
    clock.addDriver(
        [this] {
            const sim::Nanos due = bus.nextDue();
            if (due == sim::kNever) return std::numeric_limits<std::int64_t>::max();
            // Work due at 1500 ns gives 2 us, and running to 2000 ns covers it; rounding down to 1
            // us would stop short of it.
            return (due + 999) / 1000;  // the first microsecond at or after it
        },
        [this](std::int64_t us) { bus.runUntil(us * 1000); });
}

sim::Controller& SimRig::controller(int address)
{
    sim::Controller* c = bus.controller(address);
    if (!c) {
        ADD_FAILURE() << "no controller at @" << address;
        static sim::Controller none{sim::ControllerSpec{}};
        return none;
    }
    return *c;
}

Bytes SimRig::received() const
{
    Bytes all;
    for (const auto& a : arrivals) all.insert(all.end(), a.bytes.begin(), a.bytes.end());
    return all;
}

void SimRig::send(const Payload& payload)
{
    ctrl.guarded([&] { ctrl.send(payload); });
}

}  // namespace kvt::test
