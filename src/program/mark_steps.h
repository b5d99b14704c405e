#pragma once
// The steps that bring addresses to a named position from where they stand
// (the positions the panel keeps, or those a program plans at a row): each
// a step of (saved - current) travel, as a jog of that travel would send.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/run_mode.h"
#include "program/motion_program.h"
#include "program/step_edits.h"
#include "stage/named_positions.h"

namespace kvt {

// By bus address 1..15 (0 unused).
using AxisPlaces = std::array<double, 16>;

struct MarkSteps {
    std::vector<ProgramStep> steps;  // none: every address is there already, or refused
    bool synchronized = false;       // one group of `mode`
    std::string error;               // why no step can be made
};

// One step per address that is not there already (within half a count's
// travel), each a move to its saved position: the panel keeps where the whole
// counts end. One synchronized group when `mode` is synchronized, the
// addresses are exactly @1..@N and every one of them moves; else one address
// after another, in the mark's order.
MarkSteps markSteps(const NamedPosition& mark, const AxisPlaces& from, const AxisScales& scales,
                    RunMode mode, std::uint8_t speedIndex, std::int32_t delayMs);

// Where each address stands before row `row` of a program that starts from
// `starts`: the start plus the travels of the steps before it.
AxisPlaces plannedPlaces(const std::vector<ProgramStep>& steps, std::size_t row, AxisPlaces starts);

}  // namespace kvt
