#pragma once
// Where a run would take each address, against its travel limits, before the
// first frame is sent: every step of every cycle, from the positions the
// panel keeps, summed as the panel sums them when the moves end.
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "program/motion_program.h"
#include "stage/axis_position.h"

namespace kvt {

// Address 1..15: where it starts and its limits; an address that is not
// checked (no limits, or a position nobody vouches for) has none.
struct AxisStart {
    double position = 0;
    TravelLimits limits;
};
using AxisStarts = std::array<AxisStart, 16>;

struct LimitBreach {
    std::size_t step = 0;   // in the program, from 0
    std::size_t cycle = 0;  // from 0
    int address = 0;
    double position = 0;  // where the step would leave it
    double limit = 0;
    bool upper = false;
};

// The first step, in the order the run takes them, that ends beyond a limit.
// A run of many cycles costs one pass over the program.
std::optional<LimitBreach> firstBreach(const std::vector<ProgramStep>& steps, std::size_t cycles,
                                       const AxisStarts& starts);
// For the program table: each step that ends beyond a limit in any cycle.
std::vector<bool> stepsBeyondLimits(const std::vector<ProgramStep>& steps, std::size_t cycles,
                                    const AxisStarts& starts);

}  // namespace kvt
