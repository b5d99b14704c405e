/*
 * Runs the dialog that edits a stage's working parameters, with workingParameters as the state
 * between the controls and the caller. Values are loaded first, open shows them, and each later
 * change is read back with takeControls before anything is shown again. A new microstep code goes
 * through followCode, which has the table recompute the speeds and refills both speed lists. On
 * Ok, save packs the single settings into the flags byte and closes; the view and the table may be
 * absent, and the methods check for that.
 */
#include "stage/param_set_dialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/texts.h"

namespace kvt {

namespace {

constexpr int kInputRadios[] = {ParamInputRadio0, ParamInputRadio1, ParamInputRadio2,
                                ParamInputRadio3};
// Disabled for the motorized aperture: it has no ramp, speeds or outputs to set.
constexpr int kApertureLocked[] = {
    ParamStepFactorEdit,   ParamMicrostepList, ParamStartSpeedList,    ParamKeySpeedList,
    ParamPulseOutputCheck, ParamDecayList,     ParamControlInputCheck, ParamInputRadio0,
    ParamInputRadio1,      ParamInputRadio2,   ParamInputRadio3};

}  // namespace

void ParamSetDialog::loadWorkingParameters(int deviceAddressCode, MicrostepCode microstepCode,
                                           int stepFactor, int startSpeed, int keySpeed, int flags)
{
    WorkingParameters& w = workingParameters;
    w.deviceAddressCode = deviceAddressCode;
    setCode(microstepCode);
    w.stepFactor = stepFactor;
    w.startSpeed = startSpeed;
    w.keySpeed = keySpeed;
    // One byte holds six settings: four single bits, then two fields of two bits. 0x52 means pulse
    // output on, decay mode 1 and input function 1, with the rest 0. composedFlags is the reverse
    // and must keep the same layout.
    w.flags = static_cast<std::uint8_t>(flags);
    w.returnParameter = flags & 1;
    w.pulseOutput = (flags >> 1) & 1;
    w.controlInput = (flags >> 2) & 1;
    w.gratingRuler = (flags >> 3) & 1;
    w.decayMode = (flags >> 4) & 3;
    w.inputFunction = (flags >> 6) & 3;
    w.microstepsShown = microstepsOf(microstepCode);
}

std::uint8_t ParamSetDialog::composedFlags() const
{
    const WorkingParameters& w = workingParameters;
    // -1 stands for nothing selected. It has to become 0 first, since -1 & 3 would give 3.
    const int decay = w.decayMode < 0 ? 0 : w.decayMode;
    const int input = w.inputFunction < 0 ? 0 : w.inputFunction;
    return static_cast<std::uint8_t>((w.returnParameter & 1) | (w.pulseOutput & 1) << 1 |
                                     (w.controlInput & 1) << 2 | (w.gratingRuler & 1) << 3 |
                                     (decay & 3) << 4 | (input & 3) << 6);
}

void ParamSetDialog::setCode(MicrostepCode code)
{
    workingParameters.microstepCode = code;
    // The shared copy, when there is one, changes along with the dialog's own, also when
    // takeControls reads the list.
    if (sharedCode_) *sharedCode_ = code;
}

void ParamSetDialog::open()
{
    if (!view_) return;
    view_->setItems(ParamAddressList, numberItems(15));
    view_->setItems(ParamDecayList, numberItems(4));
    showValues();
    if (table_) {
        view_->setItems(ParamMicrostepList, table_->microstepOptionTexts());
        // Set again because showValues ran before this list had its items.
        view_->setSelection(ParamMicrostepList, workingParameters.microstepCode);
        table_->selectMicrostepCode(view_->selection(ParamMicrostepList));
        table_->recomputeSpeeds();
    }
    // Only after recomputeSpeeds, as the items come from the table. The selections follow once the
    // items are there; speeds count from 1 and items from 0, so speed 10 is item 9.
    fillSpeedLists();
    view_->setSelection(ParamStartSpeedList, workingParameters.startSpeed - 1);
    view_->setSelection(ParamKeySpeedList, workingParameters.keySpeed - 1);

    const bool aperture = table_ && table_->selectedRow() == StageKvt8820;
    // Sets both states, so opening for another stage unlocks what the aperture had locked.
    for (int ctl : kApertureLocked) view_->enable(ctl, !aperture);
}

void ParamSetDialog::onCommand(int ctl)
{
    switch (ctl) {
        case ParamMicrostepList:
            onMicrostepChanged();
            break;
        case ParamStartSpeedList:
        case ParamKeySpeedList:
            onSpeedChanged(ctl);
            break;
        case ParamDefaultsButton:
            defaults();
            break;
        case IdOk:
            save();
            break;
        case IdCancel:
            if (view_) view_->close(false);
            break;
        default:
            break;
    }
}

void ParamSetDialog::fillSpeedLists()
{
    if (!view_ || !table_) return;
    const std::vector<std::string> speeds = table_->speedOptionTexts();
    view_->setItems(ParamStartSpeedList, speeds);
    view_->setItems(ParamKeySpeedList, speeds);
}

void ParamSetDialog::followCode()
{
    WorkingParameters& w = workingParameters;
    if (table_) {
        table_->selectMicrostepCode(w.microstepCode);
        table_->recomputeSpeeds();
        const int count = table_->maxSpeedIndex();
        // Another code can leave fewer speeds: with 12 of them, 10 stays and 17 becomes 12. Speeds
        // are only lowered here, not raised again when the count grows.
        w.startSpeed = std::min(w.startSpeed, count);
        w.keySpeed = std::min(w.keySpeed, count);
    }
    fillSpeedLists();
    w.microstepsShown = microstepsOf(w.microstepCode);
    // Comes last, because the lists were just refilled and need their selections set anew.
    showValues();
}

void ParamSetDialog::onMicrostepChanged()
{
    // The other controls are taken first, or showValues would overwrite edits not yet read. With a
    // step factor outside 1 to 255 the change is not followed.
    if (!view_ || !takeControls()) return;
    setCode(view_->selection(ParamMicrostepList));
    followCode();
}

void ParamSetDialog::onSpeedChanged(int ctl)
{
    if (!view_ || !takeControls()) return;
    const int speed = view_->selection(ctl) + 1;
    if (ctl == ParamStartSpeedList)
        workingParameters.startSpeed = speed;
    else
        workingParameters.keySpeed = speed;
    showValues();
}

// Does not read the controls, so a bad step factor in the field cannot block it. The device
// address is not reset, and followCode may lower the two speeds to what the table offers.
void ParamSetDialog::defaults()
{
    WorkingParameters& w = workingParameters;
    w.returnParameter = 0;
    w.pulseOutput = 0;
    w.controlInput = 0;
    w.gratingRuler = 0;
    w.decayMode = 1;
    w.inputFunction = 0;
    w.stepFactor = 150;
    setCode(kDefaultMicrostepCode);
    w.startSpeed = 10;
    w.keySpeed = 17;
    if (view_) view_->setSelection(ParamMicrostepList, kDefaultMicrostepCode);
    followCode();
}

bool ParamSetDialog::save()
{
    if (!view_ || !takeControls()) return false;
    // Until this point the flags byte still holds what was loaded. It is composed after the
    // controls are taken and before the view closes with success; a refused step factor leaves the
    // dialog open.
    workingParameters.flags = composedFlags();
    view_->close(true);
    return true;
}

void ParamSetDialog::showValues()
{
    if (!view_) return;
    const WorkingParameters& w = workingParameters;
    view_->setSelection(ParamAddressList, w.deviceAddressCode);
    view_->setSelection(ParamMicrostepList, w.microstepCode);
    view_->setText(ParamMicrostepsEdit, std::to_string(w.microstepsShown));
    view_->setText(ParamStepFactorEdit, std::to_string(w.stepFactor));
    view_->setSelection(ParamStartSpeedList, w.startSpeed - 1);
    view_->setSelection(ParamKeySpeedList, w.keySpeed - 1);
    view_->setChecked(ParamReturnCheck, w.returnParameter != 0);
    view_->setChecked(ParamPulseOutputCheck, w.pulseOutput != 0);
    view_->setChecked(ParamControlInputCheck, w.controlInput != 0);
    view_->setSelection(ParamDecayList, w.decayMode);
    // An input function of -1 leaves all four unchecked.
    for (int i = 0; i < 4; ++i) view_->setChecked(kInputRadios[i], w.inputFunction == i);
}

// Callers must have checked view_. The grating ruler setting has no control here, so it keeps its
// loaded value until defaults clears it.
bool ParamSetDialog::takeControls()
{
    WorkingParameters& w = workingParameters;
    std::int32_t factor = w.stepFactor;
    const bool ok = readIntField(*view_, ParamStepFactorEdit, 1, 255, factor);
    w.stepFactor = factor;
    // Checked before the other controls are read, so a refusal leaves their stored values as they
    // were.
    if (!ok) return false;
    w.deviceAddressCode = view_->selection(ParamAddressList);
    setCode(view_->selection(ParamMicrostepList));
    w.startSpeed = view_->selection(ParamStartSpeedList) + 1;
    w.keySpeed = view_->selection(ParamKeySpeedList) + 1;
    w.returnParameter = view_->isChecked(ParamReturnCheck) ? 1 : 0;
    w.pulseOutput = view_->isChecked(ParamPulseOutputCheck) ? 1 : 0;
    w.controlInput = view_->isChecked(ParamControlInputCheck) ? 1 : 0;
    w.decayMode = view_->selection(ParamDecayList);
    // Stays -1 when no radio is checked; composedFlags then stores 0.
    w.inputFunction = -1;
    for (int i = 0; i < 4; ++i)
        if (view_->isChecked(kInputRadios[i])) w.inputFunction = i;
    return true;
}

}  // namespace kvt
