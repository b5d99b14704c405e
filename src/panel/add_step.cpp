/*
 * Turns the panel's fields into a program step and appends it to the motion program. add() has
 * panelStep read and check the panel, then appends, resets the cycle count and refreshes the log
 * and the panel. In synchronized modes a table in ProgramState, with slots counted from 1, lasts
 * between calls and holds each address to one step per group.
 */
#include "panel/add_step.h"

#include <string>

#include "base/buttons.h"
#include "base/screen.h"
#include "base/view.h"
#include "link/activity_log.h"
#include "panel/panel.h"
#include "panel/stage_panel.h"
#include "program/motion_program.h"
#include "program/program_desk.h"

namespace kvt {

ProgramStep stepFromPanel(const Panel& p, std::uint32_t pulses, bool autoSequence)
{
    ProgramStep s;
    s.address = p.selectedAddress;
    s.direction = p.direction;
    s.speedIndex = p.speedIndex;
    s.setPulseValue(pulses);
    s.delayMs = autoSequence ? 0 : p.delay;
    // Direction 1 turns the sign: a travel of 5 is kept as -5, with any other direction as 5.
    s.signedTravel = p.direction == 1 ? -p.travel : p.travel;
    return s;
}

bool AddStep::checkSyncGroup(int addressIndex)
{
    const ProgramState& state = program_.programState();
    const RunMode mode = state.runMode;
    const int k = addressIndex + 1;
    if (std::string why = syncAddMessage(mode, k, panel_.cycles); !why.empty()) {
        screen_.message(why);
        return false;
    }
    const auto& written = state.syncGroupWritten;
    if (written[k] == 1) {
        screen_.message(groupWrittenMessage(written, groupSize(mode), k));
        return false;
    }
    return true;
}

// The first failed check returns, so out is assigned only when all have passed.
bool AddStep::panelStep(ProgramStep& out, bool inGroup)
{
    Panel& p = panel_;
    if (!p.readPanel()) return false;
    if (!stagePanel_.requireStageType()) return false;
    if (inGroup && !checkSyncGroup(p.addressIndex)) return false;

    const bool aperture = view_.selection(StageTypeList) == StageKvt8820;
    const PulseCount pulses = pulseCountFor(p.travel, p.stepResolution, aperture);
    if (std::string why = pulseCountMessage(pulses); !why.empty()) {
        screen_.message(why);
        return false;
    }
    out = stepFromPanel(p, pulses.value, program_.programState().autoSequence == 1);
    return true;
}

bool AddStep::add()
{
    Panel& p = panel_;
    ProgramState& state = program_.programState();
    MotionProgram& program = program_.motionProgram();
    const bool sync = state.runMode != RunMode::Sequential;
    ProgramStep s;
    if (!panelStep(s, sync)) return false;

    if (sync) {
        auto& written = state.syncGroupWritten;
        const int n = groupSize(state.runMode);
        written[p.addressIndex + 1] = 1;
        int sum = 0;
        for (int j = 1; j <= n; ++j) sum += written[j];
        // In a group of three, slots 1, 1, 0 sum to 2 and the group stays open; the third step
        // makes 3 and clears them, so the next group can start.
        if (sum == n)
            for (int j = 1; j <= n; ++j) written[j] = 0;
    }

    const int copies = sync ? 1 : p.cycles;
    for (int i = 0; i < copies; ++i) program.append(s);

    // Reset only after copies was taken, in the field and the edit box alike, so that the count
    // does not carry over to the next step.
    p.cycles = 1;
    p.setText(CyclesEdit, "1");
    buttons_.apply(PanelEvent::StepAdded);
    p.totalCount = static_cast<std::int32_t>(program.count());
    p.doneCount = 0;
    log_.replace(programListing(program, true), p.totalCount);
    p.refreshPanel();
    return true;
}

}  // namespace kvt
