#include "stage/pulse_dialog.h"

#include <string>

#include "panel/panel.h"
#include "panel/texts.h"

namespace kvt {

void PulseSetDialog::open()
{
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
    if (!readField(PulseHighEdit, highMs, 1, 60000)) return false;
    if (!readField(PulseLowEdit, lowMs, 1, 60000)) return false;
    if (!readField(PulseCountEdit, pulseNumber, 1, 1000000)) return false;
    // Address 0 would make every controller on the line emit pulses: a target
    // taken from a controller that reported a strange bus address is refused.
    if (targetAddress_ < 1 || targetAddress_ > 15) {
        view_->message(text(TxtBadAddress));
        return false;
    }
    if (send) send(pulseHighTime(static_cast<std::uint8_t>(targetAddress_), highMs));
    view_->message(text(TxtPulseRunning));
    return true;
}

bool PulseSetDialog::readField(int ctl, std::int32_t& field, std::int64_t lo, std::int64_t hi)
{
    std::int64_t v = 0;
    if (!parseInt(view_->text(ctl), v)) {
        view_->message(text(TxtNotInteger));
        view_->setFocus(ctl);
        return false;
    }
    if (v < lo || v > hi) {
        view_->message(fill(text(TxtIntRange), std::to_string(lo), std::to_string(hi)));
        view_->setFocus(ctl);
        return false;
    }
    field = static_cast<std::int32_t>(v);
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
