// How a run ends, whatever ends it: completed, aborted, stopped, abandoned,
// cut short by a restart or by the port closing.
#include "panel/engine.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/buttons.h"
#include "base/clock.h"
#include "base/control_ids.h"
#include "base/line.h"
#include "base/pacer.h"
#include "base/screen.h"
#include "base/view.h"
#include "link/activity_log.h"
#include "link/link_state.h"
#include "panel/engine_detail.h"
#include "panel/panel.h"
#include "panel/selections.h"
#include "program/program_desk.h"

namespace kvt {

using namespace engine_detail;

// ---- The end of a run.

void Engine::finish(RunEnd how, const std::string& why, std::size_t done)
{
    const std::size_t total = totalSteps();
    const bool ran = running_;
    running_ = false;
    syncWatch_ = false;
    // A move still under way is followed as a late one from here.
    told_.fill(false);
    reply_.stop();
    // A dwell or a group's pause of this run is over with it: its rest never
    // sends, and what it held is handled now.
    pacer_.endPause();
    const bool sync = how == RunEnd::CompletedSynchronized;
    if (how == RunEnd::CompletedSequential || sync) {
        cycles_ = 1;
        if (sync) log_.scroll();
        const bool movedTo = manual_ && !doneText_.empty();
        screen_.message(movedTo ? doneText_ : text(sync ? TxtSyncRunDone : TxtRunDone));
        // Only a synchronized run started the watch, and it runs on behind
        // the box: each of its ticks copies the position.
        if (sync) clock_.stopTimer(RunTimerId);
        if (showProgramAgain()) {
            leaveRun(earlyEnd());
            return;
        }
        desk_.emptyProgram();
        panel_.programName.clear();
        leaveRun(PanelEvent::RunEnded);
        panel_.doneCount = 0;
        log_.replace("", 0);
        // After a pause this runs outside a receive event, which would refresh.
        panel_.refreshPanel();
        return;
    }
    clock_.stopTimer(RunTimerId);
    switch (how) {
        case RunEnd::Aborted:
            // The box comes before the run's state is reset: while it is open
            // the line still counts as busy.
            screen_.message(why);
            leaveEarly();
            break;
        case RunEnd::Stopped: {
            stopping_ = false;
            // The counters follow the program; the message says how far the run came.
            if (!leaveEarly()) panel_.doneCount = static_cast<std::int32_t>(done);
            const std::string said = fill(kRunStopped, std::to_string(done), std::to_string(total));
            log_.appendLine(said + "\r\n");
            panel_.refreshPanel();
            screen_.message(said);
            break;
        }
        case RunEnd::Abandoned:
            // The caller sets the buttons and refreshes.
            clearAxes();
            state_.currentStep = 0;
            cycles_ = 1;
            manual_ = false;
            showProgram();
            break;
        case RunEnd::Restarted:
            // The owner of the line shows the box first, then resets the run state.
            if (ran) {
                forgetCycles();
                showProgramAgain();
            }
            break;
        case RunEnd::LinkClosed:
            if (ran) {
                forgetCycles();
                showProgramAgain();
            }
            break;
        default:
            break;
    }
}

bool Engine::leaveEarly()
{
    clearAxes();
    forgetCycles();
    const bool shown = showProgramAgain();
    leaveRun(earlyEnd());
    return shown;
}

void Engine::leaveRun(PanelEvent buttons)
{
    state_.currentStep = 0;
    link_.activeOperation = Operation::Idle;
    buttons_.apply(buttons);
}

void Engine::forgetCycles()
{
    if (cycles_ == 1) return;
    cycles_ = 1;
    Panel& p = panel_;
    p.totalCount = static_cast<std::int32_t>(program_.count());
    p.doneCount = 0;
    p.refreshPanel();
}

bool Engine::showProgramAgain()
{
    if (!manual_) return false;
    manual_ = false;
    showProgram();
    return true;
}

void Engine::showProgram()
{
    Panel& p = panel_;
    p.totalCount = static_cast<std::int32_t>(program_.count());
    p.doneCount = 0;
    log_.replace(program_.empty() ? std::string() : programListing(program_, true),
                   p.totalCount);
    p.refreshPanel();
}

PanelEvent Engine::earlyEnd() const
{
    return program_.empty() ? PanelEvent::RunEnded : PanelEvent::RunAborted;
}

void Engine::rememberUnfinished(std::uint8_t address, double travel, std::size_t i)
{
    if (!validAddress(address)) return;
    lateMove_[address] = true;
    lateTravel_[address] = travel;
    lateReset_[address] = resetting();
    lateStart_[address] = {cause_, i, totalSteps()};
}

void Engine::tellEnd(std::uint8_t address, const RunCause& cause, std::size_t i, std::size_t steps)
{
    const AddressRecord& r = records_.ofAddress(address);
    ends_.moveEnded({address, r.position, unitOf(r), r.trust, cause, i + 1, steps});
}

void Engine::lostMove(std::uint8_t address, PositionDoubt why)
{
    if (!validAddress(address)) return;
    if (moving(address) || lateMove_[address]) markUnknown(records_.ofAddress(address), why);
}

void Engine::lostMoves(PositionDoubt why)
{
    for (std::uint8_t a = 1; a <= 15; ++a) lostMove(a, why);
}

void Engine::rememberAwaitedMove(std::uint8_t except)
{
    if (reply_.letter() == kEndOfMove && reply_.from() != except &&
        state_.currentStep < totalSteps())
        rememberUnfinished(reply_.from(), runStep(state_.currentStep).signedTravel,
                           state_.currentStep);
}

// ---- Ends from outside.

void Engine::abandon()
{
    if (running_) finish(RunEnd::Abandoned);
}

void Engine::onRestart(std::uint8_t address)
{
    if (running_) {
        // Another controller's move on the line goes on: its end, when it
        // comes, still moves its position.
        rememberAwaitedMove(address);
        if (syncWatch_) rememberMovingMembers(address);
    }
    finish(RunEnd::Restarted);
    // A controller that restarted no longer holds what it was sent.
    forgetSent(address);
}

void Engine::onLinkClosed()
{
    lostMoves(PositionDoubt::PortLost);
    // Ends that come after a reconnect belong to moves not of this run.
    lateMove_.fill(false);
    finish(RunEnd::LinkClosed);
    // Whatever is on the line after the next connect may not hold these.
    for (auto& s : sent_) s.valid = false;
}

}  // namespace kvt
