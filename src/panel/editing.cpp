#include "panel/editing.h"

#include "panel/enabling.h"
#include "panel/stage_ctrl.h"

namespace kvt {

void markTrailingGroup(const MotionProgram& program, ProgramState& state)
{
    state.syncGroupWritten.fill(0);
    if (state.runMode == RunMode::Sequential) return;
    const std::size_t n = static_cast<std::size_t>(groupSize(state.runMode));
    const std::size_t count = program.count();
    for (std::size_t i = count - count % n; i < count; ++i) {
        const std::uint8_t a = program.step(i).address;
        if (a >= 1 && a <= n) state.syncGroupWritten[a] = 1;
    }
}

bool ProgramEditing::refusedWhileRunning(const std::string& why)
{
    // A running program reads its steps until the run ends.
    if (!c_.engine.running()) return false;
    c_.message(why);
    return true;
}

void ProgramEditing::deleteLast()
{
    if (refusedWhileRunning(kRunningNoEdit)) return;
    Panel& p = c_.panel;
    if (c_.program.empty()) {
        c_.message(text(TxtProgramCleared));
        applyEnabling(c_, PanelEvent::ProgramEmptied);
        return;
    }
    const bool last = c_.program.count() == 1;
    c_.program.removeLast();
    markTrailingGroup(c_.program, c_.progState);
    p.totalCount = static_cast<std::int32_t>(c_.program.count());
    p.doneCount = 0;
    c_.log.replace(programListing(c_.program, false), p.totalCount);
    p.refreshPanel();
    if (last) {
        c_.message(text(TxtProgramCleared));
        applyEnabling(c_, PanelEvent::ProgramEmptied);
    }
}

void ProgramEditing::clear()
{
    if (refusedWhileRunning(kRunningNoEdit)) return;
    Panel& p = c_.panel;
    if (!c_.program.empty()) {
        c_.emptyProgram();
        c_.engine.resetGroupFlags();
        p.programName.clear();
        c_.progState.currentStep = 0;
        p.doneCount = 0;
        c_.log.replace("", 0);
        p.refreshPanel();
    }
    c_.message(text(TxtProgramCleared));
    applyEnabling(c_, PanelEvent::ProgramEmptied);
}

void ProgramEditing::showRunMode(RunMode m)
{
    c_.view.setChecked(SequentialRadio, m == RunMode::Sequential);
    c_.view.setChecked(Sync2Radio, m == RunMode::Sync2);
    c_.view.setChecked(Sync3Radio, m == RunMode::Sync3);
    c_.view.setChecked(Sync4Radio, m == RunMode::Sync4);
}

void ProgramEditing::chooseRunMode(RunMode m)
{
    // The radio the operator clicked shows itself chosen: put the mode in
    // force back on display.
    if (c_.engine.running()) {
        c_.message(kRunningNoModeChange);
        showRunMode(c_.progState.runMode);
        return;
    }
    static const int modeText[] = {TxtModeSequential, TxtModeSync2, TxtModeSync3, TxtModeSync4};
    c_.message(text(modeText[static_cast<int>(m)]));

    const bool sequential = m == RunMode::Sequential;
    applyEnabling(c_, sequential ? PanelEvent::ModeSequential : PanelEvent::ModeSynchronized);
    c_.view.setChecked(AutoSequenceCheck, !sequential);
    c_.progState.autoSequence = sequential ? 0 : 1;
    if (!sequential) c_.panel.delay = 0;

    // A program never mixes modes.
    if (c_.progState.runMode != m) {
        // An empty program has no group half written.
        if (!c_.program.empty()) {
            c_.emptyProgram();
            c_.log.replace("", 0);
        }
        c_.engine.resetGroupFlags();
    }
    showRunMode(m);
    c_.progState.runMode = m;
    c_.panel.refreshPanel();
}

void ProgramEditing::toggleAutoSequence()
{
    ProgramState& s = c_.progState;
    s.autoSequence = s.autoSequence == 1 ? 0 : 1;
    c_.view.setChecked(AutoSequenceCheck, s.autoSequence == 1);
    applyEnabling(c_, s.autoSequence == 1 ? PanelEvent::AutoSequenceTicked
                                          : PanelEvent::AutoSequenceCleared);
}

}  // namespace kvt
