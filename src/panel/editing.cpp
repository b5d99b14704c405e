/*
 * Edits the motion program at its end, empties it and switches the run mode, keeping group marks,
 * counters, log and buttons in step. Deleting, clearing and choosing a mode first ask the engine
 * whether a run is on, and leave the program alone if so; toggling auto-sequence does not ask. The
 * steps change first, because the marks and the listing are computed from what remains.
 */
#include "panel/editing.h"

#include "base/buttons.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "link/activity_log.h"
#include "panel/engine.h"
#include "panel/panel.h"
#include "program/program_desk.h"

namespace kvt {

void markTrailingGroup(const MotionProgram& program, ProgramState& state)
{
    // Cleared before the mode is looked at, so a sequential program ends with no marks.
    state.syncGroupWritten.fill(0);
    if (state.runMode == RunMode::Sequential) return;
    const std::size_t n = static_cast<std::size_t>(groupSize(state.runMode));
    const std::size_t count = program.count();
    // count % n steps are left over after the last full group: 7 steps in groups of 3 start at 7 -
    // 1 = 6 and look at one step; 6 steps start at 6 and look at none.
    for (std::size_t i = count - count % n; i < count; ++i) {
        const std::uint8_t a = program.step(i).address;
        // The address itself is the index, so one outside 1..n is passed over.
        if (a >= 1 && a <= n) state.syncGroupWritten[a] = 1;
    }
}

bool ProgramEditing::refusedWhileRunning(const std::string& why)
{
    // A running program reads its steps until the run ends.
    if (!engine_.running()) return false;
    screen_.message(why);
    return true;
}

void ProgramEditing::deleteLast()
{
    if (refusedWhileRunning(kRunningNoEdit)) return;
    MotionProgram& program = program_.motionProgram();
    ProgramState& state = program_.programState();
    Panel& p = panel_;
    if (program.empty()) {
        screen_.message(text(TxtProgramCleared));
        buttons_.apply(PanelEvent::ProgramEmptied);
        return;
    }
    // Asked before the removal, while the count still includes the step.
    const bool last = program.count() == 1;
    program.removeLast();
    // Removing a step can reopen a full group: of 4 steps in pairs 3 remain, and the third one's
    // address must be marked again.
    markTrailingGroup(program, state);
    p.totalCount = static_cast<std::int32_t>(program.count());
    p.doneCount = 0;
    log_.replace(programListing(program, false), p.totalCount);
    p.refreshPanel();
    if (last) {
        screen_.message(text(TxtProgramCleared));
        buttons_.apply(PanelEvent::ProgramEmptied);
    }
}

void ProgramEditing::clear()
{
    if (refusedWhileRunning(kRunningNoEdit)) return;
    MotionProgram& program = program_.motionProgram();
    ProgramState& state = program_.programState();
    Panel& p = panel_;
    if (!program.empty()) {
        program_.emptyProgram();
        engine_.resetGroupFlags();
        p.programName.clear();
        state.currentStep = 0;
        p.doneCount = 0;
        log_.replace("", 0);
        p.refreshPanel();
    }
    screen_.message(text(TxtProgramCleared));
    buttons_.apply(PanelEvent::ProgramEmptied);
}

void ProgramEditing::showRunMode(RunMode m)
{
    view_.setChecked(SequentialRadio, m == RunMode::Sequential);
    view_.setChecked(Sync2Radio, m == RunMode::Sync2);
    view_.setChecked(Sync3Radio, m == RunMode::Sync3);
    view_.setChecked(Sync4Radio, m == RunMode::Sync4);
}

void ProgramEditing::chooseRunMode(RunMode m)
{
    MotionProgram& program = program_.motionProgram();
    ProgramState& state = program_.programState();
    // The radio the operator clicked shows itself chosen: put the mode in
    // force back on display.
    if (engine_.running()) {
        screen_.message(kRunningNoModeChange);
        showRunMode(state.runMode);
        return;
    }
    // Indexed by the mode's number, so the entries must stand in the order of RunMode's values.
    static const int modeText[] = {TxtModeSequential, TxtModeSync2, TxtModeSync3, TxtModeSync4};
    screen_.message(text(modeText[static_cast<int>(m)]));

    const bool sequential = m == RunMode::Sequential;
    buttons_.apply(sequential ? PanelEvent::ModeSequential : PanelEvent::ModeSynchronized);
    view_.setChecked(AutoSequenceCheck, !sequential);
    state.autoSequence = sequential ? 0 : 1;
    if (!sequential) panel_.putDelay(0);

    // A program never mixes modes.
    if (state.runMode != m) {
        // An empty program has no group half written.
        if (!program.empty()) {
            program_.emptyProgram();
            log_.replace("", 0);
        }
        engine_.resetGroupFlags();
    }
    showRunMode(m);
    // Stored only now, because the comparison above needs the mode that was in force before.
    state.runMode = m;
    panel_.refreshPanel();
}

void ProgramEditing::toggleAutoSequence()
{
    ProgramState& s = program_.programState();
    s.autoSequence = s.autoSequence == 1 ? 0 : 1;
    view_.setChecked(AutoSequenceCheck, s.autoSequence == 1);
    buttons_.apply(s.autoSequence == 1 ? PanelEvent::AutoSequenceTicked
                                       : PanelEvent::AutoSequenceCleared);
}

}  // namespace kvt
