#pragma once
// The rig with the simulated bus on the line: frames the core writes are
// recorded (rig.port.writes, rig.frames()) and reach the virtual controllers;
// their replies come back on the virtual clock as rig.advance(ms) passes.
//
//   SimRig rig;                        // @1..@4 model 7310, @5 the aperture 8820
//   SimRig rig({{1, 7310}, {3, 8820, 30.0}});
//   rig.connect();
//   rig.bus.silence(2);                // faults and controls: see sim/bus.h
//   rig.advance(100);
//   rig.position(1);                   // pulses the controller at @1 has moved
#include <cstdint>
#include <string>
#include <vector>

#include "rig/rig.h"
#include "sim/bus.h"
#include "sim/bus_config.h"

namespace kvt::test {

struct SimRig : Rig {
    sim::Bus bus;

    // Every arrival handed to the core, with its time on the virtual clock.
    struct Arrival {
        std::int64_t ms;
        std::int64_t us;
        Bytes bytes;
    };
    std::vector<Arrival> arrivals;

    explicit SimRig(const std::vector<sim::ControllerSpec>& controllers = sim::defaultBus(),
                    std::vector<std::string> ports = {"COM1"});

    // The controller at an address; fails the test when there is none.
    sim::Controller& controller(int address);
    std::int64_t position(int address) { return controller(address).position(); }
    // Everything that arrived, joined.
    Bytes received() const;
    // Sends one payload as the core does, outside any operator event.
    void send(const Payload& payload);
};

}  // namespace kvt::test
