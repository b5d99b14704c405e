/*
 * Builds edits to the program's steps and applies or reverts them. Each operation first refuses
 * while the engine runs, then passes the current steps and run mode to a step function, whose
 * result goes through outcome(). The program itself is untouched until the caller hands the
 * resulting edit to apply(), which works in both directions and then resets the counters, the
 * listing and the buttons.
 */
#include "panel/table_editing.h"

#include <algorithm>

#include "base/buttons.h"
#include "base/control_ids.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "link/activity_log.h"
#include "panel/add_step.h"
#include "panel/editing.h"
#include "panel/engine.h"
#include "panel/panel.h"
#include "panel/stage_panel.h"
#include "program/program_desk.h"
#include "stage/address_records.h"
#include "stage/stage_types.h"

namespace kvt {

bool TableEditing::editable() const
{
    return !engine_.running();
}

AxisScales TableEditing::scales() const
{
    return axisScales(records_);
}

bool TableEditing::refusedWhileRunning()
{
    if (editable()) return false;
    screen_.message(kRunningNoEdit);
    return true;
}

std::optional<ProgramEdit> TableEditing::outcome(EditOutcome o)
{
    // A message is shown only when there is no edit; an empty result without a message means there
    // was nothing to do.
    if (!o.edit && !o.message.empty()) screen_.message(o.message);
    return std::move(o.edit);
}

std::optional<ProgramEdit> TableEditing::editField(std::size_t row, StepField field,
                                                   const std::string& text)
{
    if (refusedWhileRunning()) return std::nullopt;
    return outcome(kvt::editField(program_.motionProgram().steps(), program_.programState().runMode,
                                  row, field, text, scales()));
}

std::optional<ProgramEdit> TableEditing::insertFromPanel(std::size_t pos)
{
    if (refusedWhileRunning()) return std::nullopt;
    Panel& p = panel_;
    // The fields are read first, because the checks and the step below use the values held in the
    // panel.
    if (!p.readPanel()) return std::nullopt;
    if (!stagePanel_.requireStageType()) return std::nullopt;
    const ProgramState& state = program_.programState();
    const RunMode mode = state.runMode;
    // The synchronized modes' checks of the cycles and the address come
    // before the count, as when adding.
    if (mode != RunMode::Sequential) {
        // The panel's address index counts from 0, while the check takes the address counted from
        // 1.
        if (std::string why = syncAddMessage(mode, p.addressIndex + 1, p.cycles); !why.empty()) {
            screen_.message(why);
            return std::nullopt;
        }
    }
    // The pulse count is told whether this one stage type is selected, so the row is read from the
    // list after requireStageType() has confirmed there is one.
    const bool aperture = view_.selection(StageTypeList) == StageKvt8820;
    const PulseCount pulses = pulseCountFor(p.travel, p.stepResolution, aperture);
    if (std::string why = pulseCountMessage(pulses); !why.empty()) {
        screen_.message(why);
        return std::nullopt;
    }
    const ProgramStep s = stepFromPanel(p, pulses.value, state.autoSequence == 1);
    auto e = outcome(insertSteps(program_.motionProgram().steps(), mode, pos, s, p.cycles));
    // The cycles go back to 1 only once an edit exists; after a refusal the operator's number
    // stays. Field and edit box are set together so that they agree.
    if (e) {
        p.cycles = 1;
        p.setText(CyclesEdit, "1");
    }
    return e;
}

std::optional<ProgramEdit> TableEditing::remove(const std::vector<std::size_t>& rows)
{
    if (refusedWhileRunning()) return std::nullopt;
    return outcome(
        removeSteps(program_.motionProgram().steps(), program_.programState().runMode, rows));
}

std::optional<ProgramEdit> TableEditing::move(std::vector<std::size_t> rows, bool up)
{
    if (refusedWhileRunning()) return std::nullopt;
    if (rows.empty()) return std::nullopt;
    // Sorting and dropping duplicates lets the span be compared with the count: 4, 2, 3, 3 becomes
    // 2, 3, 4, and 4 - 2 + 1 = 3 matches. Rows 2 and 4 span 3 but count 2, so they are refused.
    // Left in, a duplicate would upset the comparison.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.back() - rows.front() + 1 != rows.size()) {
        screen_.message(kMoveAdjacentOnly);
        return std::nullopt;
    }
    return outcome(moveSteps(program_.motionProgram().steps(), program_.programState().runMode,
                             rows.front(), rows.back(), up));
}

bool TableEditing::apply(const ProgramEdit& e, bool forward)
{
    // Checked again here, since a run may have started after the edit was built.
    if (refusedWhileRunning()) return false;
    MotionProgram& program = program_.motionProgram();
    ProgramState& state = program_.programState();
    auto& steps = program.mutableSteps();
    if (forward)
        applyEdit(steps, e);
    else
        revertEdit(steps, e);
    // The group being written is the program's trailing one, wherever the
    // edit was.
    markTrailingGroup(program, state);
    // The step position and the done count start over, as they may no longer fit the changed
    // steps.
    state.currentStep = 0;
    Panel& p = panel_;
    p.totalCount = static_cast<std::int32_t>(program.count());
    p.doneCount = 0;
    log_.replace(programListing(program, true), p.totalCount);
    // Either direction can leave the program empty, so the button event follows from the result,
    // not from the kind of edit.
    buttons_.apply(program.empty() ? PanelEvent::ProgramEmptied : PanelEvent::StepAdded);
    p.refreshPanel();
    return true;
}

}  // namespace kvt
