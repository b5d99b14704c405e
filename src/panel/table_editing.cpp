#include "panel/table_editing.h"

#include <algorithm>

#include "panel/enabling.h"
#include "panel/stage_ctrl.h"

namespace kvt {

bool TableEditing::editable() const
{
    return !c_.engine.running();
}

AxisScales TableEditing::scales() const
{
    return axisScales(c_.records);
}

bool TableEditing::refusedWhileRunning()
{
    if (editable()) return false;
    c_.message(kRunningNoEdit);
    return true;
}

std::optional<ProgramEdit> TableEditing::outcome(EditOutcome o)
{
    if (!o.edit && !o.message.empty()) c_.message(o.message);
    return std::move(o.edit);
}

std::optional<ProgramEdit> TableEditing::editField(std::size_t row, StepField field,
                                                   const std::string& text)
{
    if (refusedWhileRunning()) return std::nullopt;
    return outcome(kvt::editField(c_.program.steps(), c_.progState.runMode, row, field, text, scales()));
}

std::optional<ProgramEdit> TableEditing::insertFromPanel(std::size_t pos)
{
    if (refusedWhileRunning()) return std::nullopt;
    Panel& p = c_.panel;
    if (!p.readPanel()) return std::nullopt;
    if (!c_.stagePanel.requireStageType()) return std::nullopt;
    const RunMode mode = c_.progState.runMode;
    // The synchronized modes' checks of the cycles and the address come
    // before the count, as when adding.
    if (mode != RunMode::Sequential) {
        if (std::string why = syncAddMessage(mode, p.addressIndex + 1, p.cycles); !why.empty()) {
            c_.message(why);
            return std::nullopt;
        }
    }
    const bool aperture = c_.view.selection(StageTypeList) == StageKvt8820;
    const PulseCount pulses = pulseCountFor(p.travel, p.stepResolution, aperture);
    if (std::string why = pulseCountMessage(pulses); !why.empty()) {
        c_.message(why);
        return std::nullopt;
    }
    const ProgramStep s = stepFromPanel(p, pulses.value, c_.progState.autoSequence == 1);
    auto e = outcome(insertSteps(c_.program.steps(), mode, pos, s, p.cycles));
    if (e) {
        p.cycles = 1;
        p.setText(CyclesEdit, "1");
    }
    return e;
}

std::optional<ProgramEdit> TableEditing::remove(const std::vector<std::size_t>& rows)
{
    if (refusedWhileRunning()) return std::nullopt;
    return outcome(removeSteps(c_.program.steps(), c_.progState.runMode, rows));
}

std::optional<ProgramEdit> TableEditing::move(std::vector<std::size_t> rows, bool up)
{
    if (refusedWhileRunning()) return std::nullopt;
    if (rows.empty()) return std::nullopt;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.back() - rows.front() + 1 != rows.size()) {
        c_.message(kMoveAdjacentOnly);
        return std::nullopt;
    }
    return outcome(moveSteps(c_.program.steps(), c_.progState.runMode, rows.front(), rows.back(), up));
}

bool TableEditing::apply(const ProgramEdit& e, bool forward)
{
    if (refusedWhileRunning()) return false;
    auto& steps = c_.program.mutableSteps();
    if (forward)
        applyEdit(steps, e);
    else
        revertEdit(steps, e);
    // The group being written is the program's trailing one, wherever the
    // edit was.
    markTrailingGroup(c_.program, c_.progState);
    c_.progState.currentStep = 0;
    Panel& p = c_.panel;
    p.totalCount = static_cast<std::int32_t>(c_.program.count());
    p.doneCount = 0;
    c_.log.replace(programListing(c_.program, true), p.totalCount);
    applyEnabling(c_, c_.program.empty() ? PanelEvent::ProgramEmptied : PanelEvent::StepAdded);
    p.refreshPanel();
    return true;
}

}  // namespace kvt
