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

class ActivityLog;
class AddressRecords;
class Buttons;
class Engine;
class Panel;
class ProgramDesk;
class Screen;
class StagePanel;
class View;

class TableEditing {
public:
    TableEditing(Panel& panel, StagePanel& stagePanel, View& view, ProgramDesk& program,
                 const Engine& engine, const AddressRecords& records, ActivityLog& log,
                 Screen& screen, Buttons& buttons)
        : panel_(panel),
          stagePanel_(stagePanel),
          view_(view),
          program_(program),
          engine_(engine),
          records_(records),
          log_(log),
          screen_(screen),
          buttons_(buttons)
    {
    }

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

    Panel& panel_;
    StagePanel& stagePanel_;
    View& view_;
    ProgramDesk& program_;
    const Engine& engine_;           // the running engine reads these steps
    const AddressRecords& records_;  // the addresses' resolutions
    ActivityLog& log_;
    Screen& screen_;
    Buttons& buttons_;
};

}  // namespace kvt
