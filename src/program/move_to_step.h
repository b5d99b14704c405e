#pragma once
// The step that takes one address from where the panel keeps it to a target:
// a jog of (target - position), so exactly that jog's frames. The count can
// only be whole, so the reached position is what those counts travel, which
// the step carries as its travel for the position bookkeeping.
#include <cstdint>
#include <string>

#include "program/motion_program.h"

namespace kvt {

struct MoveToStep {
    enum Kind {
        Move,   // `step` goes; `reached` is where its counts end
        Stay,   // within half a count of the target: any count would land further off
        Refused // `error` says why (no count for that travel)
    } kind = Refused;
    ProgramStep step;
    double reached = 0;
    double countTravel = 0;  // the travel of one count
    std::string error;
    // The counts cannot end within half a count of the target.
    bool rounded(double target) const;
};

// A count travels half the resolution (the count is 2 x travel / resolution),
// or 1/320 mm on the aperture.
double countTravelOf(double resolution, bool aperture);

// `resolution` is the stage's, unrounded (the record's); the count is taken on
// its float, as the panel keeps it.
MoveToStep moveToStep(int address, double position, double target, double resolution, bool aperture,
                      std::uint8_t speedIndex = 0, std::int32_t delayMs = 0);

}  // namespace kvt
