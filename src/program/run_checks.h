#pragma once
// What a run refuses before its first frame, in the words of the panel's box.
// The engine checks a program this way; stagectl's estimate and plot refuse
// the same files, so that they never describe a run that cannot start.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/texts.h"
#include "base/timing.h"
#include "program/motion_program.h"

namespace kvt {

// What makes a step impossible to send, or null for a sound step (inline:
// a run's start asks it of every step).
inline const Text* stepFault(const ProgramStep& s)
{
    if (s.address < 1 || s.address > 15) return &kStepBadAddress;
    if (s.direction > 1) return &kStepBadDirection;
    if (s.speedIndex < 1 || s.speedIndex > SpeedTable::kMaxIndex) return &kStepBadSpeed;
    return nullptr;
}

// A step no controller could carry out, or a synchronized group that does
// not hold one step for each of @1..@N.
std::optional<std::string> stepsRefusal(const std::vector<ProgramStep>& steps, RunMode mode);

// The run's step counters are 32-bit: `count` steps `cycles` times over must fit.
std::optional<std::string> lengthRefusal(std::size_t count, std::size_t cycles);

// The box a run of `steps` in `mode`, `cycles` times over, stops at; nothing
// for a program that starts.
std::optional<std::string> runRefusal(const std::vector<ProgramStep>& steps, RunMode mode,
                                      std::size_t cycles);

}  // namespace kvt
