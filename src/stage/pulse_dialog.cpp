/*
 * Holds the numbers of a pulse train between openings, shows them in the view and reads them back
 * when output is started. Only after all fields and the target address pass is the high time
 * handed to `send`; low time and count stay in the members for the later frames.
 */
#include "stage/pulse_dialog.h"

#include <string>

#include "base/numbers.h"
#include "base/texts.h"

namespace kvt {

void PulseSetDialog::open()
{
    // The count field takes 1 at least, so 0 marks values that were never set.
    if (pulseNumber == 0) defaults();
    showFields();
}

void PulseSetDialog::onCommand(int ctl)
{
    switch (ctl) {
        case PulseStartButton:
            output();
            break;
        case PulseDefaultsButton:
            defaults();
            break;
        case IdCancel:
            if (view_) view_->close(false);
            break;
        default:
            break;
    }
}

void PulseSetDialog::defaults()
{
    pulseNumber = 20;
    highMs = 500;
    lowMs = 500;
    showFields();
}

bool PulseSetDialog::output()
{
    if (!view_) return false;
    if (!readIntField(*view_, PulseHighEdit, 1, 60000, highMs)) return false;
    if (!readIntField(*view_, PulseLowEdit, 1, 60000, lowMs)) return false;
    if (!readIntField(*view_, PulseCountEdit, 1, 1000000, pulseNumber)) return false;
    // Address 0 would make every controller on the line emit pulses: a target
    // taken from a controller that reported a strange bus address is refused.
    if (targetAddress_ < 1 || targetAddress_ > 15) {
        view_->message(text(TxtBadAddress));
        return false;
    }
    // After the check above the address fits in one byte.
    if (send) send(pulseHighTime(static_cast<std::uint8_t>(targetAddress_), highMs));
    view_->message(text(TxtPulseRunning));
    return true;
}

void PulseSetDialog::showFields()
{
    if (!view_) return;
    view_->setText(PulseHighEdit, std::to_string(highMs));
    view_->setText(PulseLowEdit, std::to_string(lowMs));
    view_->setText(PulseCountEdit, std::to_string(pulseNumber));
}

}  // namespace kvt
