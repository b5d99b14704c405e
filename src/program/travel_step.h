#pragma once
// A step that moves one address by a signed travel, as a jog of that travel
// would: the same count and direction, wherever a step is computed rather
// than typed (move to, a named position, a scan pattern).
#include <cstdint>
#include <string>

#include "program/motion_program.h"

namespace kvt {

struct TravelStep {
    ProgramStep step;
    std::string error;  // the add's message when the travel has no count
};

// `travel` in the address's unit; below zero is direction 1. A travel of zero
// still sends one count: callers that mean "stay" make no step.
TravelStep travelStep(int address, double travel, std::uint8_t speedIndex, std::int32_t delayMs,
                      float resolution, bool aperture);

}  // namespace kvt
