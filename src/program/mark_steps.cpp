/*
 * Turns a named position into program steps. Each marked axis is checked against its scale record,
 * then moveToStep works out its move from the given place, and the moves are gathered in the
 * mark's order. The first axis that fails ends the work with an error and no steps. A second
 * function adds up the travels of earlier steps, giving places in the form the first one starts
 * from.
 */
#include "program/mark_steps.h"

#include <cmath>

#include "base/mark_texts.h"
#include "base/texts.h"
#include "program/move_to_step.h"

namespace kvt {

namespace {

std::string address(int a)
{
    return "@" + std::to_string(a);
}

// The order counts as well as the set: for a group of two, axes @1, @2 pass, but @2, @1 do not.
bool isGroupOf(const NamedPosition& mark, RunMode mode)
{
    const int n = groupSize(mode);
    if (n < 2 || static_cast<int>(mark.axes.size()) != n) return false;
    for (int k = 0; k < n; ++k)
        if (mark.axes[static_cast<std::size_t>(k)].address != k + 1) return false;
    return true;
}

}  // namespace

MarkSteps markSteps(const NamedPosition& mark, const AxisPlaces& from, const AxisScales& scales,
                    RunMode mode, std::uint8_t speedIndex, std::int32_t delayMs)
{
    MarkSteps out;
    // Kept apart from the result until all axes have passed, so a refusal at a later axis returns
    // no partial list.
    std::vector<ProgramStep> moves;
    bool anyStays = false;
    for (const MarkedAxis& m : mark.axes) {
        const AxisScale& s = scales[static_cast<std::size_t>(m.address)];
        if (!s.known) {
            out.error = fill(text(TxtMarkNoStage), address(m.address));
            return out;
        }
        if (s.unit != m.unit) {
            out.error = fill(text(TxtMarkUnitChanged), address(m.address),
                             m.unit.empty() ? std::string("-") : m.unit);
            return out;
        }
        const MoveToStep t = moveToStep(m.address, from[static_cast<std::size_t>(m.address)], m.position,
                                        s.exactResolution, s.aperture, speedIndex, delayMs);
        if (t.kind == MoveToStep::Refused) {
            out.error = fill(text(TxtMarkTravelFault), address(m.address), t.error);
            return out;
        }
        if (t.kind == MoveToStep::Stay)
            anyStays = true;
        else
            moves.push_back(t.step);
    }
    // A group needs a step from every member, and any count moves a member
    // that is there already: then the others go one after another.
    out.synchronized = isGroupOf(mark, mode) && !anyStays;
    out.steps = std::move(moves);
    return out;
}

AxisPlaces plannedPlaces(const std::vector<ProgramStep>& steps, std::size_t row, AxisPlaces starts)
{
    // The row itself is left out: row 0 gives the starts unchanged, and a row past the end takes
    // in the whole program.
    for (std::size_t i = 0; i < row && i < steps.size(); ++i)
        if (steps[i].address >= 1 && steps[i].address <= 15) starts[steps[i].address] += steps[i].signedTravel;
    return starts;
}

}  // namespace kvt
