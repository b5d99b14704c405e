#include "stage/pulse_output.h"

#include <algorithm>

#include "panel/stage_ctrl.h"
#include "base/timing.h"

namespace kvt {

void PulseOutput::openDialog()
{
    c_.panel.refreshPanel();
    if (c_.paramDialog.workingParameters.pulseOutput == 0) {
        c_.message(text(TxtPulseNotAllowed));
        return;
    }
    c_.pulseDialog.open();
    c_.view.runDialog(PulseDialog);
}

void PulseOutput::onStarted(std::uint8_t address)
{
    const PulseSetDialog& dlg = c_.pulseDialog;
    // Three exchanges on the line, then the train.
    const std::uint64_t chainMs = static_cast<std::uint64_t>(3 * exchangeUs() / 1000 + 1);
    const std::uint64_t trainMs =
        static_cast<std::uint64_t>(std::max(dlg.highMs, 0) + std::max(dlg.lowMs, 0)) *
        static_cast<std::uint64_t>(std::max(dlg.pulseNumber, 0));
    // The tick count wraps at 2^32: a longer train still counts as running
    // for the first half of that.
    durationMs_ =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(chainMs + trainMs, 0x7FFFFFFF));
    startTick_ = c_.clock.tickCount();
    started_ = true;
    address_ = address;
    await(LetterPulseHigh);
}

bool PulseOutput::inProgress() const
{
    return started_ && c_.clock.tickCount() - startTick_ < durationMs_;
}

void PulseOutput::await(std::uint8_t letter)
{
    awaitLetter_ = letter;
    if (letter == 0)
        c_.clock.stopTimer(PulseReplyTimerId);
    else
        c_.clock.startTimer(PulseReplyTimerId, static_cast<int>(replyDeadlineMs(0)));
}

void PulseOutput::onReply(std::uint8_t letter, std::uint8_t from)
{
    if (awaitLetter_ == 0 || letter != awaitLetter_ || from != address_) return;
    const PulseSetDialog& dlg = c_.pulseDialog;
    if (letter == LetterPulseHigh) {
        await(0);
        c_.send(pulseLowTime(address_, dlg.lowMs));
        await(LetterPulseLow);
    } else if (letter == LetterPulseLow) {
        await(0);
        c_.send(pulseCount(address_, dlg.pulseNumber));
        await(LetterPulseCount);
    } else {
        await(0);
    }
}

void PulseOutput::cancel()
{
    if (awaitLetter_ == 0) return;
    await(0);
    started_ = false;
}

void PulseOutput::onDeadline()
{
    if (awaitLetter_ == 0) return await(0);
    await(0);
    started_ = false;
    c_.message(text(TxtControllerPrefix) + addressName(address_) + text(TxtTimeout));
}

}  // namespace kvt
