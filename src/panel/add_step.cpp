#include "panel/add_step.h"

#include <string>

#include "panel/enabling.h"
#include "panel/stage_ctrl.h"

namespace kvt {

ProgramStep stepFromPanel(const Panel& p, std::uint32_t pulses, bool autoSequence)
{
    ProgramStep s;
    s.address = p.selectedAddress;
    s.direction = p.direction;
    s.speedIndex = p.speedIndex;
    s.setPulseValue(pulses);
    s.delayMs = autoSequence ? 0 : p.delay;
    s.signedTravel = p.direction == 1 ? -p.travel : p.travel;
    return s;
}

bool AddStep::checkSyncGroup(int addressIndex)
{
    const RunMode mode = c_.progState.runMode;
    const int k = addressIndex + 1;
    if (std::string why = syncAddMessage(mode, k, c_.panel.cycles); !why.empty()) {
        c_.message(why);
        return false;
    }
    const auto& written = c_.progState.syncGroupWritten;
    if (written[k] == 1) {
        c_.message(groupWrittenMessage(written, groupSize(mode), k));
        return false;
    }
    return true;
}

bool AddStep::panelStep(ProgramStep& out, bool inGroup)
{
    Panel& p = c_.panel;
    if (!p.readPanel()) return false;
    if (!c_.stagePanel.requireStageType()) return false;
    if (inGroup && !checkSyncGroup(p.addressIndex)) return false;

    const bool aperture = c_.view.selection(StageTypeList) == StageKvt8820;
    const PulseCount pulses = pulseCountFor(p.travel, p.stepResolution, aperture);
    if (std::string why = pulseCountMessage(pulses); !why.empty()) {
        c_.message(why);
        return false;
    }
    out = stepFromPanel(p, pulses.value, c_.progState.autoSequence == 1);
    return true;
}

bool AddStep::add()
{
    Panel& p = c_.panel;
    const bool sync = c_.progState.runMode != RunMode::Sequential;
    ProgramStep s;
    if (!panelStep(s, sync)) return false;

    if (sync) {
        auto& written = c_.progState.syncGroupWritten;
        const int n = groupSize(c_.progState.runMode);
        written[p.addressIndex + 1] = 1;
        int sum = 0;
        for (int j = 1; j <= n; ++j) sum += written[j];
        if (sum == n)
            for (int j = 1; j <= n; ++j) written[j] = 0;
    }

    const int copies = sync ? 1 : p.cycles;
    for (int i = 0; i < copies; ++i) c_.program.append(s);

    p.cycles = 1;
    p.setText(CyclesEdit, "1");
    applyEnabling(c_, PanelEvent::StepAdded);
    p.totalCount = static_cast<std::int32_t>(c_.program.count());
    p.doneCount = 0;
    c_.log.replace(programListing(c_.program, true), p.totalCount);
    p.refreshPanel();
    return true;
}

}  // namespace kvt
