// The chain of a step: direction, speed and pulses (after the first step only
// what its controller does not hold already), then the start; and what each
// controller holds as far as the engine knows.
#include "panel/engine.h"

#include <cstdint>
#include <vector>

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

const ProgramStep* Engine::stepToSend()
{
    const std::size_t i = state_.currentStep;
    if (i >= totalSteps()) return nullptr;
    const ProgramStep& s = runStep(i);
    // Only a program changed during the run gets here; the run start checks the rest.
    if (const Text* bad = stepFault(s)) {
        finish(RunEnd::Aborted, fill(*bad, stepNumber(i)));
        return nullptr;
    }
    return &s;
}

bool Engine::awaited(std::uint8_t letter, std::uint8_t from)
{
    if (!running_ || !reply_.take(letter, from)) return false;
    if (letter == kEndOfMove) timeEnd(from);
    return true;
}

void Engine::timeEnd(std::uint8_t from)
{
    // A stopped run's move tells nothing about the controller's pace.
    if (stopping_)
        timing_.dropped(from);
    else
        timing_.ended(from, clock_.tickCount());
}

void Engine::sendTraced(const Payload& p, const char* note)
{
    line_.send(p);
    reply_.expect(p[2], p[1]);
    if (note) {
        log_.traceText(note);
    } else {
        const Frame f = buildFrame(p);
        log_.traceFrame(f.data(), f.size());
    }
}

bool Engine::tellIntent()
{
    const std::size_t i = state_.currentStep;
    const std::size_t n = mode_ == RunMode::Sequential ? 1 : static_cast<std::size_t>(groupN());
    // A group's members after its first were told with it.
    if (i % n != 0 || toldStep_ == i + 1) return true;
    toldStep_ = i + 1;
    std::vector<MoveIntent> moves;
    for (std::size_t k = i; k < i + n && k < totalSteps(); ++k) {
        const ProgramStep& s = runStep(k);
        const MoveEnd e{s.address, 0, {}, PositionTrust::Unknown, cause_, k + 1, totalSteps()};
        moves.push_back({s.address, s.signedTravel, resetting(), causeText(e)});
        if (s.address >= 1 && s.address <= 15) told_[s.address] = true;
    }
    if (const auto why = intents_.moving(moves)) {
        finish(RunEnd::Aborted, *why);
        return false;
    }
    return true;
}

void Engine::sendADir()
{
    const ProgramStep* s = stepToSend();
    if (!s || !tellIntent()) return;
    const bool later = state_.currentStep > 0;
    const SentSetting& held = sent_[s->address];
    link_.currentAddress = s->address;
    if (later && held.valid && held.direction == s->direction) return sendASpeed();
    sendTraced(setDirection(s->address, s->direction), later ? kTraceSendADir : nullptr);
}

void Engine::sendASpeed()
{
    const ProgramStep* s = stepToSend();
    if (!s) return;
    const bool later = state_.currentStep > 0;
    const SentSetting& held = sent_[s->address];
    if (later) {
        link_.currentAddress = s->address;
        if (held.valid && held.speedIndex == s->speedIndex) return sendAPulse();
    }
    sendTraced(setSpeed(s->address, s->speedIndex), later ? kTraceSendASpeed : nullptr);
}

void Engine::sendAPulse()
{
    const ProgramStep* s = stepToSend();
    if (!s) return;
    const SentSetting& held = sent_[s->address];
    if (state_.currentStep > 0) {
        link_.currentAddress = s->address;
        if (held.valid && held.pulseBytes == s->pulseBytes) return afterPulses();
    }
    sendTraced(setPulses(s->address, s->pulseBytes), nullptr);
}

void Engine::afterPulses()
{
    if (mode_ == RunMode::Sequential)
        sendGo();
    else
        sendGoFlag();
}

void Engine::sendGo()
{
    std::uint8_t a = 0;  // synchronized: every armed controller at once
    if (mode_ == RunMode::Sequential) {
        const ProgramStep* s = stepToSend();
        if (!s) return;
        a = s->address;
    }
    const Payload p = go(a);
    const Frame f = buildFrame(p);
    log_.traceFrame(f.data(), f.size());
    line_.send(p);
    if (a == 0) return reply_.stop();  // the group's watch takes over
    const ProgramStep& s = runStep(state_.currentStep);
    const std::int64_t moveUs = moveTimeUs(s.pulseValue(), s.speedIndex);
    reply_.expect(kEndOfMove, a, deadlineMoveUs(moveUs, records_.ofAddress(a).timeFactor));
    // Until its start is acknowledged, the span holds the start frame too.
    timing_.started(a, clock_.tickCount(), moveUs, exchangeUs(), s.signedTravel, s.speedIndex);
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

void Engine::onDirectionAck(const Reply& r)
{
    onSettingAck(LetterDirection, r.address());
}

void Engine::onSpeedAck(const Reply& r)
{
    onSettingAck(LetterSpeed, r.address());
}

void Engine::onPulsesAck(const Reply& r)
{
    onSettingAck(LetterPulses, r.address());
}

void Engine::onSettingAck(std::uint8_t letter, std::uint8_t from)
{
    const std::uint8_t a = link_.currentAddress;
    if (!awaited(letter, from) || !validAddress(a)) return;
    const ProgramStep* s = stepToSend();
    if (!s) return;
    SentSetting& held = sent_[a];
    if (letter == LetterDirection) {
        held.direction = s->direction;
        return sendASpeed();
    }
    if (letter == LetterSpeed) {
        held.speedIndex = s->speedIndex;
        return sendAPulse();
    }
    // Valid only once direction, speed and pulses are all known.
    held.pulseBytes = s->pulseBytes;
    held.valid = true;
    afterPulses();
}

void Engine::forgetSent(std::uint8_t address)
{
    if (!validAddress(address)) return;
    sent_[address].valid = false;
    // A move it was still making is lost with what it held: a later end of
    // move is of a move of its own.
    lateMove_[address] = false;
}

}  // namespace kvt
