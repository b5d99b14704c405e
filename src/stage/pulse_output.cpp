#include "stage/pulse_output.h"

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
