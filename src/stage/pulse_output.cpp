#include "stage/pulse_output.h"

#include <algorithm>

#include "panel/stage_ctrl.h"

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

void PulseOutput::onStarted()
{
    const PulseSetDialog& dlg = c_.pulseDialog;
    // Three frames and their replies on the line (10 bits a byte at 9600
    // baud, 10 + 10 bytes each with the reply's marker and filler), then the train.
    const std::uint64_t chainMs = 3 * (10 + 10) * 10 * 1000 / 9600 + 1;
    const std::uint64_t trainMs =
        static_cast<std::uint64_t>(std::max(dlg.highMs, 0) + std::max(dlg.lowMs, 0)) *
        static_cast<std::uint64_t>(std::max(dlg.pulseNumber, 0));
    // The tick count wraps at 2^32: a longer train still counts as running
    // for the first half of that.
    durationMs_ =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(chainMs + trainMs, 0x7FFFFFFF));
    startTick_ = c_.clock.tickCount();
    started_ = true;
}

bool PulseOutput::inProgress() const
{
    return started_ && c_.clock.tickCount() - startTick_ < durationMs_;
}

void PulseOutput::onReply(std::uint8_t letter)
{
    const PulseSetDialog& dlg = c_.pulseDialog;
    const std::uint8_t addr = c_.panel.selectedAddress;
    if (letter == LetterPulseHigh)
        c_.send(pulseLowTime(addr, dlg.lowMs));
    else if (letter == LetterPulseLow)
        c_.send(pulseCount(addr, dlg.pulseNumber));
}

}  // namespace kvt
