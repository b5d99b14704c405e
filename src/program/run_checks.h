#pragma once
// What a run refuses before its first frame, in the words of the panel's box.
// The engine checks a loaded program this way; stagectl's estimate and plot
// refuse the same files, so that they never describe a run that cannot start.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "program/motion_program.h"

namespace kvt {

// The box a run of `steps` in `mode`, `cycles` times over, stops at; nothing
// for a program that starts.
std::optional<std::string> runRefusal(const std::vector<ProgramStep>& steps, RunMode mode,
                                      std::size_t cycles);

}  // namespace kvt
