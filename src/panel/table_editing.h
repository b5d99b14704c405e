#pragma once
// The program table's edits on the panel's program: each operation reads
// what it needs (the panel's fields for an insert, the addresses'
// resolutions), checks it with the panel's messages and yields the edit; the
// edit is then applied or taken back with the counters, the listing and the
// buttons brought in line, as adding and deleting do.
#include <cstddef>
#include <optional>
#include <vector>

#include "program/step_edits.h"

namespace kvt {

class StageCtrl;

class TableEditing {
public:
    explicit TableEditing(StageCtrl& c) : c_(c) {}

    // None: refused (its message was shown) or nothing to change.
    std::optional<ProgramEdit> editField(std::size_t row, StepField field, const std::string& text);
    // The panel's step, like 添加方案 (cycles copies in sequential mode), before row `pos`.
    std::optional<ProgramEdit> insertFromPanel(std::size_t pos);
    std::optional<ProgramEdit> remove(const std::vector<std::size_t>& rows);
    // Selected rows must be adjacent.
    std::optional<ProgramEdit> move(std::vector<std::size_t> rows, bool up);

    // Applies the edit (forward) or takes it back. False, with the message,
    // while a run goes: the running engine reads these steps.
    bool apply(const ProgramEdit& e, bool forward);

    // Edits are refused while a program runs.
    bool editable() const;
    AxisScales scales() const;

private:
    std::optional<ProgramEdit> outcome(EditOutcome o);
    bool refusedWhileRunning();

    StageCtrl& c_;
};

}  // namespace kvt
