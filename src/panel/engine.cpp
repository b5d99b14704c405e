#include "panel/engine.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "panel/enabling.h"
#include "panel/stage_ctrl.h"
#include "base/timing.h"

namespace kvt {

namespace {

bool validAddress(int a)
{
    return a >= 1 && a <= 15;
}

std::string stepNumber(std::size_t i)
{
    return std::to_string(i + 1);
}

std::int32_t signedPulses(const std::array<std::uint8_t, 4>& b)
{
    const std::uint32_t v =
        b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return static_cast<std::int32_t>(v);
}

// What makes a step impossible to send, or null for a sound step.
const Text* stepFault(const ProgramStep& s)
{
    if (!validAddress(s.address)) return &kStepBadAddress;
    if (s.direction > 1) return &kStepBadDirection;
    if (s.speedIndex < 1 || s.speedIndex > SpeedTable::kMaxIndex) return &kStepBadSpeed;
    return nullptr;
}

double& positionOfAddress(StageCtrl& c, std::uint8_t a)
{
    AddressRecord& r = c.records.ofAddress(a);
    r.learned = true;  // it moved: the positions table lists it from now on
    return r.position;
}

constexpr std::uint8_t kEndOfMove = 'k';  // 'k', or 'm' from the aperture

}  // namespace

int Engine::groupN() const
{
    return groupSize(c_.progState.runMode);
}

void Engine::clearAxes()
{
    group_.clear();
    c_.progState.syncGroupWritten.fill(0);
}

// ---- Run

bool Engine::checkProgram()
{
    const auto& steps = c_.program.steps();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (const Text* bad = stepFault(steps[i])) {
            c_.message(fill(*bad, stepNumber(i)));
            return false;
        }
    }
    const int n = groupN();
    if (n == 1) return true;
    // Each group holds one step for each of @1..@N.
    for (std::size_t g = 0; g + n <= steps.size(); g += n) {
        unsigned seen = 0;
        for (int m = 0; m < n; ++m) {
            const int a = steps[g + m].address;
            if (a < 1 || a > n || (seen & (1u << a))) {
                c_.message(fill(kSyncGroupBroken, stepNumber(g + m), std::to_string(n)));
                return false;
            }
            seen |= 1u << a;
        }
    }
    return true;
}

bool Engine::takeCycles()
{
    Panel& p = c_.panel;
    const auto cycles = static_cast<std::size_t>(std::max(1, p.cycles));
    const std::size_t count = c_.program.count();
    // The step counters are 32-bit: a long loaded program times 10000 cycles
    // may not fit them.
    if (count > static_cast<std::size_t>(INT32_MAX) / cycles) {
        c_.message(fill(kRunTooLong, std::to_string(count), std::to_string(cycles)));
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
    c_.log.appendLine(fill(kCyclesNote, std::to_string(cycles)) + "\r\n");
    p.refreshPanel();
    return true;
}

std::size_t Engine::totalSteps() const
{
    return c_.program.count() * cycles_;
}

bool Engine::moving(std::uint8_t address) const
{
    if (!running_ || !validAddress(address)) return false;
    if (c_.progState.runMode == RunMode::Sequential)
        return reply_.awaits(kEndOfMove, address);
    return syncWatch_ && address <= groupN() && group_[address].moving;
}

const ProgramStep& Engine::runStep(std::size_t i) const
{
    return c_.program.step(i % c_.program.count());
}

void Engine::run()
{
    run(c_.program.count());
}

void Engine::run(std::size_t keep)
{
    const RunMode mode = c_.progState.runMode;
    const std::size_t count = c_.program.count();
    if (mode != RunMode::Sequential && count % groupN() != 0) {
        c_.message(wrongStepCountText(mode));
        return;
    }
    clearAxes();
    if (!c_.panel.readPanel()) return;
    if (c_.program.empty()) {
        c_.message(text(TxtNoProgram));
        return;
    }
    if (!checkProgram()) return;

    if (!takeCycles()) return;
    progress_.start(c_.program.steps(), mode, cycles_, c_.clock.tickCount());
    jogging_ = c_.link.activeOperation == Operation::Jogging;
    keep_ = keep;
    stopping_ = false;
    lateMove_.fill(false);
    applyEnabling(c_, PanelEvent::RunStarted);
    // The button that had the focus may be Disconnect: Enter or Space must not
    // press it in the middle of a run.
    c_.view.setFocus(LogEdit);
    if (mode != RunMode::Sequential) c_.clock.startTimer(RunTimerId, 100);
    c_.panel.doneCount = 0;
    c_.progState.currentStep = 0;
    c_.link.activeOperation = Operation::RunningProgram;
    running_ = true;
    syncWatch_ = false;  // a new run watches no earlier move
    sendADir();
}

// ---- Senders

const ProgramStep* Engine::stepToSend()
{
    const std::size_t i = c_.progState.currentStep;
    if (i >= totalSteps()) return nullptr;
    const ProgramStep& s = runStep(i);
    // Only a program changed during the run gets here; the run start checks the rest.
    if (const Text* bad = stepFault(s)) {
        finish(RunEnd::Aborted, fill(*bad, stepNumber(i)));
        return nullptr;
    }
    return &s;
}

Engine::Engine(StageCtrl& c) : c_(c), reply_(c.clock, ReplyTimerId) {}

bool Engine::awaited(std::uint8_t letter)
{
    return running_ && reply_.take(letter, c_.link.replyFrom);
}

void Engine::onReplyDeadline()
{
    if (!running_ || !reply_.waiting()) return reply_.stop();
    const std::uint8_t a = reply_.from();
    rememberAwaitedMove(0);
    finish(RunEnd::Aborted, text(TxtControllerPrefix) + addressName(a) + text(TxtTimeout));
}

void Engine::sendTraced(const Payload& p, const char* note)
{
    c_.send(p);
    reply_.expect(p[2], p[1]);
    if (note) {
        c_.log.traceText(note);
    } else {
        const Frame f = buildFrame(p);
        c_.log.traceFrame(f.data(), f.size());
    }
}

void Engine::sendADir()
{
    const ProgramStep* s = stepToSend();
    if (!s) return;
    const bool later = c_.progState.currentStep > 0;
    const SentSetting& held = sent_[s->address];
    c_.link.currentAddress = s->address;
    if (later && held.valid && held.direction == s->direction) return sendASpeed();
    sendTraced(setDirection(s->address, s->direction), later ? kTraceSendADir : nullptr);
}

void Engine::sendASpeed()
{
    const ProgramStep* s = stepToSend();
    if (!s) return;
    const bool later = c_.progState.currentStep > 0;
    const SentSetting& held = sent_[s->address];
    if (later) {
        c_.link.currentAddress = s->address;
        if (held.valid && held.speedIndex == s->speedIndex) return sendAPulse();
    }
    sendTraced(setSpeed(s->address, s->speedIndex), later ? kTraceSendASpeed : nullptr);
}

void Engine::sendAPulse()
{
    const ProgramStep* s = stepToSend();
    if (!s) return;
    const SentSetting& held = sent_[s->address];
    if (c_.progState.currentStep > 0) {
        c_.link.currentAddress = s->address;
        if (held.valid && held.pulseBytes == s->pulseBytes) return afterPulses();
    }
    sendTraced(setPulses(s->address, s->pulseBytes), nullptr);
}

void Engine::afterPulses()
{
    if (c_.progState.runMode == RunMode::Sequential)
        sendGo();
    else
        sendGoFlag();
}

void Engine::sendGo()
{
    std::uint8_t a = 0;  // synchronized: every armed controller at once
    if (c_.progState.runMode == RunMode::Sequential) {
        const ProgramStep* s = stepToSend();
        if (!s) return;
        a = s->address;
    }
    const Payload p = go(a);
    const Frame f = buildFrame(p);
    c_.log.traceFrame(f.data(), f.size());
    c_.send(p);
    if (a == 0) return reply_.stop();  // the group's watch takes over
    const ProgramStep& s = runStep(c_.progState.currentStep);
    reply_.expect(kEndOfMove, a, moveTimeUs(s.pulseValue(), s.speedIndex));
}

void Engine::sendGoFlag()
{
    const ProgramStep* s = stepToSend();
    if (!s) return;
    sendTraced(goFlag(s->address), kTraceSendGoFlag);
}

// ---- Replies. A reply that comes while no run is in progress is only logged:
// a controller moved by its own keys, or a late answer after a time-out, must
// not set a stored program going.

void Engine::onDirectionAck()
{
    const std::uint8_t a = c_.link.currentAddress;
    if (!awaited(LetterDirection) || !validAddress(a)) return;
    const ProgramStep* s = stepToSend();
    if (!s) return;
    sent_[a].direction = s->direction;
    sendASpeed();
}

void Engine::onSpeedAck()
{
    const std::uint8_t a = c_.link.currentAddress;
    if (!awaited(LetterSpeed) || !validAddress(a)) return;
    const ProgramStep* s = stepToSend();
    if (!s) return;
    sent_[a].speedIndex = s->speedIndex;
    sendAPulse();
}

void Engine::onPulsesAck()
{
    const std::uint8_t a = c_.link.currentAddress;
    if (!awaited(LetterPulses) || !validAddress(a)) return;
    const ProgramStep* s = stepToSend();
    if (!s) return;
    sent_[a].pulseBytes = s->pulseBytes;
    sent_[a].valid = true;
    afterPulses();
}

void Engine::onStartAck()
{
    if (c_.progState.runMode == RunMode::Sequential || !awaited(LetterGo)) return;
    const ProgramStep* s = stepToSend();
    if (!s) return;
    const int n = groupN();
    const int a = c_.link.currentAddress;
    if (a < 1 || a > n) return stopBrokenGroup();

    GroupMember& m = group_[a];
    m.armed = true;
    m.travel = s->signedTravel;
    m.seconds = signedPulses(sent_[a].pulseBytes) / SpeedTable::rate(s->speedIndex);

    if (group_.armedCount(n) != n) {
        // The next member must belong to the same group.
        const std::size_t next = c_.progState.currentStep + 1;
        if (next % static_cast<std::size_t>(n) == 0 || next >= totalSteps())
            return stopBrokenGroup();
        c_.progState.currentStep = next;
        return sendADir();
    }
    c_.pause(10, [this] {
        if (running_) launchGroup();
    });
}

void Engine::launchGroup()
{
    const std::int32_t longest = group_.launch(groupN());
    std::int64_t t = 3 * static_cast<std::int64_t>(longest);
    if (t < 5) t = 5;
    const std::int64_t ms = t * (c_.progState.runMode == RunMode::Sync2 ? 1000 : 2000);
    // A move of days still gets a time-out that fits the tick count's range.
    syncTimeoutMs_ = static_cast<std::uint32_t>(
        std::min<std::int64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
    syncGoTick_ = c_.clock.tickCount();
    syncWatch_ = true;
    sendGo();
}

void Engine::onEndOfMove()
{
    if (!running_) {
        // Only the position follows a move its run gave up on; nothing is sent.
        const std::uint8_t r = c_.link.replyFrom;
        if (validAddress(r) && lateMove_[r]) {
            lateMove_[r] = false;
            positionOfAddress(c_, r) += lateTravel_[r];
            c_.selections.positionCopy();
        }
        return;
    }
    if (c_.progState.runMode != RunMode::Sequential) {
        const int r = c_.link.replyFrom;
        // Only a member the broadcast started, once.
        if (r < 1 || r > groupN() || !group_[r].moving) return;
        group_[r].moving = false;
        group_[r].done = true;
        positionOfAddress(c_, static_cast<std::uint8_t>(r)) += group_[r].travel;
        // The group is over with its last member's reply; waiting for the
        // watch's next tick would only add up to 100 ms to every group.
        if (syncWatch_) endGroupIfDone();
        return;
    }
    if (!awaited(kEndOfMove)) return;
    const ProgramStep* s = stepToSend();
    if (!s) return;
    positionOfAddress(c_, s->address) += s->signedTravel;
    c_.selections.positionCopy();
    if (stopping_) return finish(RunEnd::Stopped, {}, c_.progState.currentStep + 1);
    const std::int32_t delay = std::max(0, s->delayMs);  // a file may hold a negative one
    if (delay == 0) return finishSequentialStep();
    c_.pause(delay, [this] {
        if (running_) finishSequentialStep();
    });
}

void Engine::finishSequentialStep()
{
    ++c_.progState.currentStep;
    progress_.stepsDone(c_.progState.currentStep, c_.clock.tickCount());
    c_.panel.doneCount = static_cast<std::int32_t>(c_.progState.currentStep);
    const bool more = c_.progState.currentStep < totalSteps();
    // The next frame goes before the counter is drawn: the line waits for nothing.
    if (more) sendADir();
    c_.panel.setText(DoneEdit, std::to_string(c_.panel.doneCount));
    if (!more) finish(RunEnd::CompletedSequential);
}

// ---- The run timer watches a synchronized move.

void Engine::onRunTimer()
{
    if (!syncWatch_) return;
    const std::uint32_t elapsed = c_.clock.tickCount() - syncGoTick_;
    if (elapsed >= syncTimeoutMs_) return timeOut();
    endGroupIfDone();
}

void Engine::endGroupIfDone()
{
    const int n = groupN();
    if (!group_.allDone(n)) return;
    for (int k = 1; k <= n; ++k) group_[k].done = false;
    syncWatch_ = false;
    ++c_.progState.currentStep;
    progress_.stepsDone(c_.progState.currentStep, c_.clock.tickCount());
    c_.panel.doneCount = static_cast<std::int32_t>(c_.progState.currentStep);
    if (c_.progState.currentStep < totalSteps() && !stopping_ &&
        c_.progState.runMode != RunMode::Sync2) {
        // The next group's first frame goes before the counter is drawn.
        sendADir();
        c_.panel.setText(DoneEdit, std::to_string(c_.panel.doneCount));
        return;
    }
    c_.panel.setText(DoneEdit, std::to_string(c_.panel.doneCount));
    if (c_.progState.currentStep >= totalSteps()) return finish(RunEnd::CompletedSynchronized);
    if (stopping_) return finish(RunEnd::Stopped, {}, c_.progState.currentStep);
    c_.pause(10, [this] {
        if (running_) sendADir();
    });
}

void Engine::timeOut()
{
    std::string msg = text(TxtControllerPrefix);
    if (c_.progState.runMode == RunMode::Sequential) {
        msg += text(TxtTimeout);
    } else {
        for (int k = 1; k <= groupN(); ++k) {
            if (group_[k].done) continue;
            msg += "@" + std::to_string(k) + text(TxtTimeout);
            rememberUnfinished(static_cast<std::uint8_t>(k), group_[k].travel);
        }
    }
    finish(RunEnd::Aborted, msg);
}

void Engine::rememberUnfinished(std::uint8_t address, double travel)
{
    if (!validAddress(address)) return;
    lateMove_[address] = true;
    lateTravel_[address] = travel;
}

void Engine::stopBrokenGroup()
{
    finish(RunEnd::Aborted,
           fill(kSyncGroupBroken, stepNumber(c_.progState.currentStep), std::to_string(groupN())));
}

void Engine::stop()
{
    if (!running_) return;
    stopping_ = true;
    const bool sync = c_.progState.runMode != RunMode::Sequential;
    const std::size_t at = c_.progState.currentStep;
    if (!sync) {
        // Only a start on the line is let finish; a delay (its step is done)
        // or a half-sent chain ends here.
        if (reply_.letter() != kEndOfMove) finish(RunEnd::Stopped, {}, reply_.waiting() ? at : at + 1);
        return;
    }
    if (syncWatch_) return;  // the group moves: it ends or times out first
    // An arming on the line counts as armed: its controller takes it whether
    // or not its acknowledgement is still awaited.
    const int armed = (reply_.letter() == LetterGo ? 1 : 0) + group_.armedCount(groupN());
    if (armed == 0) finish(RunEnd::Stopped, {}, at - at % static_cast<std::size_t>(groupN()));
}

// ---- The end of a run.

void Engine::finish(RunEnd how, const std::string& why, std::size_t done)
{
    const std::size_t total = totalSteps();
    const bool ran = running_;
    running_ = false;
    syncWatch_ = false;
    reply_.stop();
    const bool sync = how == RunEnd::CompletedSynchronized;
    if (how == RunEnd::CompletedSequential || sync) {
        cycles_ = 1;
        if (sync) c_.log.scroll();
        c_.message(text(sync ? TxtSyncRunDone : TxtRunDone));
        c_.emptyProgram();
        c_.panel.programName.clear();
        // Only a synchronized run started the watch; it stops behind the box,
        // as it always did.
        if (sync) c_.clock.stopTimer(RunTimerId);
        leaveRun(PanelEvent::RunEnded);
        c_.panel.doneCount = 0;
        c_.log.replace("", 0);
        // After a pause this runs outside a receive event, which would refresh.
        c_.panel.refreshPanel();
        return;
    }
    c_.clock.stopTimer(RunTimerId);
    switch (how) {
    case RunEnd::Aborted:
        // The box comes before the run's state is reset: while it is open
        // the line still counts as busy.
        c_.message(why);
        leaveEarly();
        break;
    case RunEnd::Stopped: {
        stopping_ = false;
        // The counters follow the program; the message says how far the run came.
        if (!leaveEarly()) c_.panel.doneCount = static_cast<std::int32_t>(done);
        const std::string said = fill(kRunStopped, std::to_string(done), std::to_string(total));
        c_.log.appendLine(said + "\r\n");
        c_.panel.refreshPanel();
        c_.message(said);
        break;
    }
    case RunEnd::Abandoned: {
        clearAxes();
        c_.progState.currentStep = 0;
        cycles_ = 1;
        Panel& p = c_.panel;
        // What a jog or a stage reset added for this run goes with it; the
        // caller sets the buttons and refreshes.
        c_.program.truncate(keep_);
        markTrailingGroup(c_.program, c_.progState);
        p.totalCount = static_cast<std::int32_t>(c_.program.count());
        p.doneCount = 0;
        c_.log.replace(c_.program.empty() ? std::string() : programListing(c_.program, true),
                       p.totalCount);
        break;
    }
    case RunEnd::Restarted:
        // The dispatch shows the box first, then resets the run state.
        if (ran) {
            forgetCycles();
            dropManualSteps();
        }
        break;
    case RunEnd::LinkClosed:
        if (ran) forgetCycles();
        break;
    default:
        break;
    }
}

bool Engine::leaveEarly()
{
    clearAxes();
    forgetCycles();
    const bool dropped = dropManualSteps();
    leaveRun(earlyEnd());
    return dropped;
}

void Engine::leaveRun(PanelEvent buttons)
{
    c_.progState.currentStep = 0;
    c_.link.activeOperation = Operation::Idle;
    applyEnabling(c_, buttons);
}

void Engine::forgetCycles()
{
    if (cycles_ == 1) return;
    cycles_ = 1;
    Panel& p = c_.panel;
    p.totalCount = static_cast<std::int32_t>(c_.program.count());
    p.doneCount = 0;
    p.refreshPanel();
}

bool Engine::dropManualSteps()
{
    // Left in the program, such a step would drive its stage again at the next
    // Run or stage reset, which the operator never asked for.
    if (c_.program.count() <= keep_) return false;
    c_.program.truncate(keep_);
    markTrailingGroup(c_.program, c_.progState);
    c_.panel.totalCount = static_cast<std::int32_t>(c_.program.count());
    c_.panel.doneCount = 0;
    c_.panel.refreshPanel();
    return true;
}

PanelEvent Engine::earlyEnd() const
{
    return c_.program.empty() ? PanelEvent::RunEnded : PanelEvent::RunAborted;
}

void Engine::rememberAwaitedMove(std::uint8_t except)
{
    if (reply_.letter() == kEndOfMove && reply_.from() != except &&
        c_.progState.currentStep < totalSteps())
        rememberUnfinished(reply_.from(), runStep(c_.progState.currentStep).signedTravel);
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
        if (syncWatch_)
            for (int k = 1; k <= groupN(); ++k)
                if (group_[k].moving && k != address)
                    rememberUnfinished(static_cast<std::uint8_t>(k), group_[k].travel);
    }
    finish(RunEnd::Restarted);
    // A controller that restarted no longer holds what it was sent.
    forgetSent(address);
}

void Engine::onLinkClosed()
{
    finish(RunEnd::LinkClosed);
    // Whatever is on the line after the next connect may not hold these.
    for (auto& s : sent_) s.valid = false;
}

void Engine::forgetSent(std::uint8_t address)
{
    if (validAddress(address)) sent_[address].valid = false;
}

}  // namespace kvt
