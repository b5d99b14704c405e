// Synchronized groups: each member is armed with its start flag, the group
// starts with one broadcast, and the run timer watches it until every member
// reported its end or the group timed out.
#include "panel/engine.h"

#include <algorithm>
#include <cstdint>
#include <limits>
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

namespace {

// The count as the controller takes it: unsigned, all 32 bits.
std::uint32_t pulsesOf(const std::array<std::uint8_t, 4>& b)
{
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

}  // namespace

int Engine::groupN() const
{
    return groupSize(mode_);
}

std::size_t Engine::memberStep(int k) const
{
    // The group's steps are armed in order; the last one armed is the current step.
    const auto n = static_cast<std::size_t>(groupN());
    const std::size_t first = state_.currentStep - state_.currentStep % n;
    for (std::size_t i = first; i < first + n && i < totalSteps(); ++i)
        if (runStep(i).address == k) return i;
    return state_.currentStep;
}

void Engine::clearAxes()
{
    group_.clear();
    state_.syncGroupWritten.fill(0);
}

void Engine::onStartAck(const Reply& r)
{
    if (mode_ == RunMode::Sequential) {
        // Not awaited, but it comes as the move begins: the move is timed from here.
        if (running_ && reply_.awaits(kEndOfMove, r.address()))
            timing_.acknowledged(r.address(), clock_.tickCount());
        return;
    }
    if (!awaited(LetterGo, r.address())) return;
    const ProgramStep* s = stepToSend();
    if (!s) return;
    const int n = groupN();
    const int a = link_.currentAddress;
    if (a < 1 || a > n) return stopBrokenGroup();

    GroupMember& m = group_[a];
    m.armed = true;
    m.travel = s->signedTravel;
    m.speedIndex = s->speedIndex;
    m.moveUs = moveTimeUs(pulsesOf(sent_[a].pulseBytes), s->speedIndex);
    // Whole seconds, as the model says or longer when its moves were found slower.
    m.seconds = deadlineMoveUs(m.moveUs, records_.ofAddress(a).timeFactor) / 1000000;

    if (group_.armedCount(n) != n) {
        // The next member must belong to the same group.
        const std::size_t next = state_.currentStep + 1;
        if (next % static_cast<std::size_t>(n) == 0 || next >= totalSteps())
            return stopBrokenGroup();
        state_.currentStep = next;
        return sendADir();
    }
    pacer_.pause(10, [this] {
        if (running_) launchGroup();
    });
}

void Engine::launchGroup()
{
    const std::int64_t longest = group_.launch(groupN());
    std::int64_t t = 3 * static_cast<std::int64_t>(longest);
    if (t < 5) t = 5;
    const std::int64_t ms = t * (mode_ == RunMode::Sync2 ? 1000 : 2000);
    // A move of days still gets a time-out that fits the tick count's range.
    syncTimeoutMs_ = static_cast<std::uint32_t>(
        std::min<std::int64_t>(ms, std::numeric_limits<std::uint32_t>::max()));
    syncGoTick_ = clock_.tickCount();
    syncWatch_ = true;
    // Each member from the group's start: the broadcast frame, its move, its end's reply.
    for (int k = 1; k <= groupN(); ++k)
        timing_.started(k, syncGoTick_, group_[k].moveUs, exchangeUs(), group_[k].travel,
                        group_[k].speedIndex);
    sendGo();
}

void Engine::onMemberEnd(std::uint8_t from)
{
    const int r = from;
    // Only a member the broadcast started, once.
    if (r < 1 || r > groupN() || !group_[r].moving) return;
    group_[r].moving = false;
    group_[r].done = true;
    timeEnd(from);
    moveBy(records_.ofAddress(static_cast<std::uint8_t>(r)), group_[r].travel);
    told_[r] = false;
    tellEnd(static_cast<std::uint8_t>(r), cause_, memberStep(r), totalSteps());
    // The group is over with its last member's reply; waiting for the
    // watch's next tick would only add up to 100 ms to every group.
    if (syncWatch_) endGroupIfDone();
}

void Engine::rememberMovingMembers(std::uint8_t except)
{
    for (int k = 1; k <= groupN(); ++k)
        if (group_[k].moving && k != except)
            rememberUnfinished(static_cast<std::uint8_t>(k), group_[k].travel, memberStep(k));
}

// ---- The run timer watches a synchronized move.

void Engine::onRunTimer()
{
    if (!syncWatch_) return;
    const std::uint32_t elapsed = clock_.tickCount() - syncGoTick_;
    if (elapsed >= syncTimeoutMs_) return timeOut();
    endGroupIfDone();
}

void Engine::endGroupIfDone()
{
    const int n = groupN();
    if (!group_.allDone(n)) return;
    for (int k = 1; k <= n; ++k) group_[k].done = false;
    syncWatch_ = false;
    ++state_.currentStep;
    progress_.stepsDone(state_.currentStep, clock_.tickCount());
    panel_.doneCount = static_cast<std::int32_t>(state_.currentStep);
    if (state_.currentStep < totalSteps() && !stopping_ && mode_ != RunMode::Sync2) {
        // The next group's first frame goes before the counter is drawn.
        sendADir();
        panel_.setText(DoneEdit, std::to_string(panel_.doneCount));
        return;
    }
    panel_.setText(DoneEdit, std::to_string(panel_.doneCount));
    // Stopped during its last group, a run ends stopped as a sequential one
    // does: the program stays.
    if (stopping_) return finish(RunEnd::Stopped, {}, state_.currentStep);
    if (state_.currentStep >= totalSteps()) return finish(RunEnd::CompletedSynchronized);
    pacer_.pause(10, [this] {
        if (running_) sendADir();
    });
}

void Engine::timeOut()
{
    std::string msg = text(TxtControllerPrefix);
    if (mode_ == RunMode::Sequential) {
        msg += text(TxtTimeout);
    } else {
        for (int k = 1; k <= groupN(); ++k) {
            if (group_[k].done) continue;
            msg += "@" + std::to_string(k) + text(TxtTimeout);
            if (group_[k].moving)
                markUnknown(records_.ofAddress(static_cast<std::uint8_t>(k)), PositionDoubt::EndNotSeen);
            rememberUnfinished(static_cast<std::uint8_t>(k), group_[k].travel, memberStep(k));
        }
    }
    finish(RunEnd::Aborted, msg);
}

void Engine::stopBrokenGroup()
{
    finish(RunEnd::Aborted,
           fill(kSyncGroupBroken, stepNumber(state_.currentStep), std::to_string(groupN())));
}

}  // namespace kvt
