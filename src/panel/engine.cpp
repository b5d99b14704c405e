// The run: its checks and start, its cycles, the steps of a sequential run,
// and Stop.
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
#include "panel/motion_guard.h"
#include "panel/panel.h"
#include "panel/selections.h"
#include "program/program_desk.h"

namespace kvt {

using namespace engine_detail;

Engine::Engine(Line& line, LinkState& link, Clock& clock, Pacer& pacer, Screen& screen,
               View& view, Buttons& buttons, Panel& panel, ActivityLog& log, ProgramDesk& desk,
               AddressRecords& records, MoveEnds& ends, MoveIntents& intents)
    : line_(line),
      link_(link),
      clock_(clock),
      pacer_(pacer),
      screen_(screen),
      view_(view),
      buttons_(buttons),
      panel_(panel),
      log_(log),
      desk_(desk),
      records_(records),
      ends_(ends),
      intents_(intents),
      program_(desk.motionProgram()),
      state_(desk.programState()),
      chosenMode_(state_.runMode),
      reply_(clock, ReplyTimerId)
{
}

// ---- Start

bool Engine::checkProgram()
{
    const auto why = stepsRefusal(plan_->steps(), mode_);
    if (why) screen_.message(*why);
    return !why;
}

bool Engine::takeCycles()
{
    Panel& p = panel_;
    const auto cycles = static_cast<std::size_t>(cyclesAsked());
    const std::size_t count = plan_->count();
    // A long loaded program times 10000 cycles may not fit the counters.
    if (const auto why = lengthRefusal(count, cycles)) {
        screen_.message(*why);
        return false;
    }
    cycles_ = cycles;
    if (cycles == 1) return true;
    // The program is run over again rather than copied: a run of 10000
    // cycles costs what one cycle costs.
    p.cycles = 1;
    p.setText(CyclesEdit, "1");
    p.totalCount = static_cast<std::int32_t>(count * cycles);
    // The log shows the program once already; it is told the repeat.
    log_.appendLine(fill(kCyclesNote, std::to_string(cycles)) + "\r\n");
    p.refreshPanel();
    return true;
}

int Engine::cyclesAsked() const
{
    // A move to has one place to go; the cycles field is the jog's and the run's.
    if (manual_ && (kind_ == MoveKind::MoveTo || kind_ == MoveKind::GoTo)) return 1;
    return std::max(1, panel_.cycles);
}

std::size_t Engine::totalSteps() const
{
    return plan_ ? plan_->count() * cycles_ : 0;
}

bool Engine::moving(std::uint8_t address) const
{
    if (!running_ || !validAddress(address)) return false;
    if (mode_ == RunMode::Sequential) return reply_.awaits(kEndOfMove, address);
    return syncWatch_ && address <= groupN() && group_[address].moving;
}

const ProgramStep& Engine::runStep(std::size_t i) const
{
    return plan_->step(i % plan_->count());
}

void Engine::run()
{
    // A run's state is its own until it ends.
    if (running_) return;
    manual_ = false;
    kind_ = MoveKind::Run;
    cause_ = {kind_, client_};
    start(program_, state_.runMode);
}

void Engine::runManual(const MotionProgram& plan, MoveKind kind, const std::string& doneText, RunMode mode)
{
    if (running_) return;
    manual_ = true;
    kind_ = kind;
    doneText_ = doneText;
    cause_ = {kind_, client_};
    start(plan, mode);
    if (running_) return;
    // Refused before its first frame: the program is shown again.
    manual_ = false;
    showProgramAgain();
}

void Engine::start(const MotionProgram& plan, RunMode mode)
{
    plan_ = &plan;
    mode_ = mode;
    const std::size_t count = plan.count();
    if (mode != RunMode::Sequential && count % groupN() != 0) {
        screen_.message(wrongStepCountText(mode));
        return;
    }
    clearAxes();
    if (!panel_.readPanel()) return;
    if (plan.empty()) {
        screen_.message(text(TxtNoProgram));
        return;
    }
    if (!checkProgram()) return;
    const MoveKind kind = manual_ ? kind_ : MoveKind::Run;
    if (!movesAllowed(view_, screen_, records_, plan.steps(), static_cast<std::size_t>(cyclesAsked()), kind))
        return;

    if (!takeCycles()) return;
    if (manual_) {
        // The counters and the log show the manual move while it runs.
        panel_.totalCount = static_cast<std::int32_t>(totalSteps());
        log_.replace(programListing(plan, true), panel_.totalCount);
    }
    progress_.start(plan.steps(), mode, cycles_, clock_.tickCount(), records_.timeFactors());
    stopping_ = false;
    // A move of the last run still under way would be summed into this one's
    // position never: where it ends is not known.
    for (std::uint8_t a = 1; a <= 15; ++a)
        if (lateMove_[a]) markUnknown(records_.ofAddress(a), PositionDoubt::EndNotSeen);
    lateMove_.fill(false);
    toldStep_ = 0;
    buttons_.apply(PanelEvent::RunStarted);
    // The button that had the focus may be Disconnect: Enter or Space must not
    // press it in the middle of a run.
    view_.setFocus(LogEdit);
    if (mode != RunMode::Sequential) clock_.startTimer(RunTimerId, 100);
    panel_.doneCount = 0;
    state_.currentStep = 0;
    link_.activeOperation = Operation::RunningProgram;
    running_ = true;
    syncWatch_ = false;  // a new run watches no earlier move
    sendADir();
}

// ---- Steps and Stop

void Engine::onEndOfMove(const Reply& reply)
{
    if (!running_) {
        // Only the position follows a move its run gave up on; nothing is sent.
        const std::uint8_t r = reply.address();
        if (validAddress(r) && lateMove_[r]) {
            lateMove_[r] = false;
            if (lateReset_[r])
                markKnown(records_.ofAddress(r), 0);
            else
                moveBy(records_.ofAddress(r), lateTravel_[r]);
            copyPosition(view_, panel_, records_);
            const LateStart& l = lateStart_[r];
            tellEnd(r, l.cause, l.step, l.steps);
        }
        return;
    }
    if (mode_ != RunMode::Sequential) return onMemberEnd(reply.address());
    if (!awaited(kEndOfMove, reply.address())) return;
    const ProgramStep* s = stepToSend();
    if (!s) return;
    // A stage reset drives to the home end, whatever the travel field says.
    if (resetting())
        markKnown(records_.ofAddress(s->address), 0);
    else
        moveBy(records_.ofAddress(s->address), s->signedTravel);
    told_[s->address] = false;
    copyPosition(view_, panel_, records_);
    tellEnd(s->address, cause_, state_.currentStep, totalSteps());
    if (stopping_) return finish(RunEnd::Stopped, {}, state_.currentStep + 1);
    const std::int32_t delay = std::max(0, s->delayMs);  // a file may hold a negative one
    if (delay == 0) return finishSequentialStep();
    pacer_.pause(delay, [this] {
        if (running_) finishSequentialStep();
    });
}

void Engine::finishSequentialStep()
{
    ++state_.currentStep;
    progress_.stepsDone(state_.currentStep, clock_.tickCount());
    panel_.doneCount = static_cast<std::int32_t>(state_.currentStep);
    const bool more = state_.currentStep < totalSteps();
    // The next frame goes before the counter is drawn: the line waits for nothing.
    if (more) sendADir();
    panel_.setText(DoneEdit, std::to_string(panel_.doneCount));
    if (!more) finish(RunEnd::CompletedSequential);
}

void Engine::onReplyDeadline()
{
    if (!running_ || !reply_.waiting()) return reply_.stop();
    const std::uint8_t a = reply_.from();
    // A start whose end did not come may have moved any distance.
    if (reply_.letter() == kEndOfMove) lostMove(a, PositionDoubt::EndNotSeen);
    rememberAwaitedMove(0);
    finish(RunEnd::Aborted, text(TxtControllerPrefix) + addressName(a) + text(TxtTimeout));
}

void Engine::stop()
{
    if (!running_ || stopping_) return;
    stopping_ = true;
    const bool sync = mode_ != RunMode::Sequential;
    const std::size_t at = state_.currentStep;
    if (!sync) {
        // Only a start on the line is let finish; a delay (its step is done)
        // or a half-sent chain ends here.
        if (reply_.letter() != kEndOfMove)
            return finish(RunEnd::Stopped, {}, reply_.waiting() ? at : at + 1);
        return announceStopping();
    }
    // The group moves: it ends or times out first.
    if (syncWatch_) return announceStopping();
    // An arming on the line counts as armed: its controller takes it whether
    // or not its acknowledgement is still awaited.
    const int armed = (reply_.letter() == LetterGo ? 1 : 0) + group_.armedCount(groupN());
    if (armed == 0) return finish(RunEnd::Stopped, {}, at - at % static_cast<std::size_t>(groupN()));
    announceStopping();
}

void Engine::announceStopping()
{
    buttons_.apply(PanelEvent::RunStopping);
    if (const auto w = stopWait()) log_.appendLine(stoppingText(*w) + "\r\n");
    panel_.refreshPanel();
}

std::optional<Engine::StopWait> Engine::stopWait() const
{
    if (!running_ || !stopping_) return std::nullopt;
    const std::uint32_t now = clock_.tickCount();
    // A move not yet started takes all of its time.
    const TimeFactors factors = records_.timeFactors();
    const auto whole = [&factors](int a, std::int64_t modelUs) {
        return (scaledUs(modelUs, factors.of(a)) + 999) / 1000;
    };
    if (mode_ == RunMode::Sequential)
        return StopWait{reply_.from(), std::max<std::int64_t>(0, timing_.remainingMs(reply_.from(), now))};
    // The member that ends last; before the group starts, its whole move.
    StopWait w;
    for (int k = 1; k <= groupN(); ++k) {
        const GroupMember& m = group_[k];
        if (syncWatch_ ? !m.moving : !m.armed) continue;
        const std::int64_t ms = syncWatch_ ? std::max<std::int64_t>(0, timing_.remainingMs(k, now)) : whole(k, m.moveUs);
        if (w.address == 0 || ms > w.leftMs) w = {static_cast<std::uint8_t>(k), ms};
    }
    if (w.address == 0) {
        // Only the arming on the line so far.
        const ProgramStep& s = runStep(state_.currentStep);
        w = {s.address, whole(s.address, moveTimeUs(s.pulseValue(), s.speedIndex))};
    }
    return w;
}

std::string stoppingText(const Engine::StopWait& w)
{
    return fill(kStopWaiting, addressName(w.address), formatDuration(w.leftMs));
}

std::string stoppingShortText(const Engine::StopWait& w)
{
    return fill(kStopWaitingShort, addressName(w.address), formatDuration(w.leftMs));
}

}  // namespace kvt
