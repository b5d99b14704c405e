/*
 * Sends a timed pulse train as a chain of three frames, each after the reply to the one before,
 * and reckons by the clock how long the train runs. onStarted comes once the first frame is out;
 * onReply then sends low time and count as the dialog holds them at that moment. awaitLetter_ and
 * one reply timer move together through await.
 */
#include "stage/pulse_output.h"

#include <algorithm>

#include "base/clock.h"
#include "base/control_ids.h"
#include "base/line.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/timing.h"
#include "base/view.h"
#include "link/frame.h"
#include "stage/param_set_dialog.h"
#include "stage/pulse_dialog.h"

namespace kvt {

void PulseOutput::openDialog()
{
    screen_.refresh();
    if (params_.workingParameters.pulseOutput == 0) {
        screen_.message(text(TxtPulseNotAllowed));
        return;
    }
    dialog_.open();
    view_.runDialog(PulseDialog);
}

void PulseOutput::onStarted(std::uint8_t address)
{
    const PulseSetDialog& dlg = dialog_;
    // Three exchanges on the line, then the train.
    const std::uint64_t chainMs = static_cast<std::uint64_t>(3 * exchangeUs() / 1000 + 1);
    // 500 ms high, 500 ms low and 20 pulses make 20000 ms; the product is taken in 64 bits because
    // the largest fields give 120000 * 1000000.
    const std::uint64_t trainMs =
        static_cast<std::uint64_t>(std::max(dlg.highMs, 0) + std::max(dlg.lowMs, 0)) *
        static_cast<std::uint64_t>(std::max(dlg.pulseNumber, 0));
    // The tick count wraps at 2^32: a longer train still counts as running
    // for the first half of that.
    durationMs_ =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(chainMs + trainMs, 0x7FFFFFFF));
    startTick_ = clock_.tickCount();
    started_ = true;
    address_ = address;
    await(LetterPulseHigh);
}

bool PulseOutput::inProgress() const
{
    // The unsigned difference stays right when the tick count wraps between start and now.
    return started_ && clock_.tickCount() - startTick_ < durationMs_;
}

void PulseOutput::await(std::uint8_t letter)
{
    awaitLetter_ = letter;
    if (letter == 0)
        clock_.stopTimer(PulseReplyTimerId);
    else
        clock_.startTimer(PulseReplyTimerId, static_cast<int>(replyDeadlineMs(0)));
}

void PulseOutput::onReply(std::uint8_t letter, std::uint8_t from)
{
    if (awaitLetter_ == 0 || letter != awaitLetter_ || from != address_) return;
    const PulseSetDialog& dlg = dialog_;
    if (letter == LetterPulseHigh) {
        await(0);
        line_.send(pulseLowTime(address_, dlg.lowMs));
        await(LetterPulseLow);
    } else if (letter == LetterPulseLow) {
        await(0);
        line_.send(pulseCount(address_, dlg.pulseNumber));
        await(LetterPulseCount);
    } else {
        // The chain is complete, but started_ stays set so that inProgress lasts until the
        // reckoned time is over.
        await(0);
    }
}

void PulseOutput::cancel()
{
    // Once the last reply is in, a cancel leaves the running train's time untouched.
    if (awaitLetter_ == 0) return;
    await(0);
    started_ = false;
}

void PulseOutput::onDeadline()
{
    if (awaitLetter_ == 0) return await(0);
    await(0);
    started_ = false;
    screen_.message(text(TxtControllerPrefix) + addressName(address_) + text(TxtTimeout));
}

}  // namespace kvt
