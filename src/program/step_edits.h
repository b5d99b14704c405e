#pragma once
// Editing any step of the program, as the program table does: change a
// field, insert, delete, move. Each operation checks its values like the
// panel's fields and, in a synchronized mode, that the groups still hold one
// step for each of @1..@N; it yields the edit (what it removes and inserts,
// so that it can be undone exactly) or the operator's message.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "program/motion_program.h"

namespace kvt {

class AddressRecords;

// How an address turns a travel into pulses and shows it.
struct AxisScale {
    float resolution = 0.001f;  // unit per pulse, as the panel's field holds it
    double exactResolution = 0.001;
    bool aperture = false;
    std::string unit;  // empty while no stage was chosen for the address
    bool known = false;  // a stage was chosen: the resolution is the stage's
};
// Index: the bus address 1..15 (0 unused).
using AxisScales = std::array<AxisScale, 16>;
AxisScales axisScales(const AddressRecords& records);

// One change of the step sequence: at `pos`, `removed` is taken out and
// `inserted` put in.
struct Splice {
    std::size_t pos = 0;
    std::vector<ProgramStep> removed;
    std::vector<ProgramStep> inserted;
};

struct ProgramEdit {
    std::vector<Splice> splices;  // applied in order
    // The rows to select afterwards.
    std::size_t selectFirst = 0;
    std::size_t selectCount = 0;
};

void applyEdit(std::vector<ProgramStep>& steps, const ProgramEdit& e);
void revertEdit(std::vector<ProgramStep>& steps, const ProgramEdit& e);

struct EditOutcome {
    std::optional<ProgramEdit> edit;  // none: refused (message) or nothing to do
    std::string message;              // why it was refused; empty when nothing to do
};

// The table's editable fields.
enum class StepField { Address, Direction, Speed, Travel, Delay };

// Sets one field from the text the operator typed or picked (address 1..15,
// direction 0/1 or REMOTE/LOCAL, speed index 1..19, travel in the address's
// unit 0..2147483647, delay 0..16777215 ms). A travel or an address change
// recomputes the pulse count with the address's resolution, as adding does.
EditOutcome editField(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t row,
                      StepField field, const std::string& text, const AxisScales& scales);
// `copies` times `step` before row `pos` (pos == count: at the end).
EditOutcome insertSteps(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t pos,
                        const ProgramStep& step, int copies);
// The given rows (any order, duplicates ignored).
EditOutcome removeSteps(const std::vector<ProgramStep>& steps, RunMode mode,
                        std::vector<std::size_t> rows);
// The adjacent rows first..last one place up or down; whole groups of a
// synchronized mode move by a whole group.
EditOutcome moveSteps(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t first,
                      std::size_t last, bool up);

// The first step of the first group that does not hold one step each for
// distinct addresses among @1..@N (the trailing group may be incomplete);
// none in sequential mode or when every group holds.
std::optional<std::size_t> firstBrokenGroup(const std::vector<ProgramStep>& steps, RunMode mode);

}  // namespace kvt
