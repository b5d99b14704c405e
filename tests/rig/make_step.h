#pragma once
// A program step as a hand-edited file could hold it, unchecked.
#include <cstdint>

#include "program/motion_program.h"

namespace kvt::test {

inline ProgramStep makeStep(int address, int direction, int speed, std::uint32_t pulses,
                            int delay = 0, double travel = 0)
{
    ProgramStep s;
    s.address = static_cast<std::uint8_t>(address);
    s.direction = static_cast<std::uint8_t>(direction);
    s.speedIndex = static_cast<std::uint8_t>(speed);
    s.setPulseValue(pulses);
    s.delayMs = delay;
    s.signedTravel = travel;
    return s;
}

}  // namespace kvt::test
