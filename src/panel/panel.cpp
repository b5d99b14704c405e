#include "panel/panel.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/buttons.h"
#include "base/control_ids.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "link/activity_log.h"
#include "program/motion_program.h"

namespace kvt {

void Panel::fail(int ctl, const std::string& msg)
{
    screen_.message(msg);
    view_.setFocus(ctl);
}

bool Panel::readInt(int ctl, std::int32_t& field, std::int64_t lo, std::int64_t hi)
{
    return readIntField(view_, ctl, lo, hi, field);
}

bool Panel::readDouble(int ctl, double& field, double lo, double hi)
{
    double v = 0;
    if (!scanDouble(view_.text(ctl), v)) {
        fail(ctl, text(TxtNotNumber));
        return false;
    }
    // Too large to hold: kept as a value that is still shown and read back as a number.
    field = std::clamp(v, -1e308, 1e308);
    if (v < lo || v > hi) {
        fail(ctl, fill(text(TxtNumRange), formatDouble(lo), formatDouble(hi)));
        return false;
    }
    return true;
}

// Fields are read in the exchange order. Controls the operator cannot change
// (the hidden parameter controls, the trace and the model text, the disabled
// counters and the read-only position) are written by the refresh and not
// read back: their fields stay the core's.
bool Panel::readPanel()
{
    // A refresh put off by a hold would have overwritten what was typed.
    refreshIfDue();

    // Direction and speed index come from their lists' handlers, never typed;
    // they are still checked as the exchange always did.
    if (direction > 1) {
        fail(DirectionList, fill(text(TxtIntRange), "0", "1"));
        return false;
    }
    if (speedIndex < 1 || speedIndex > 19) {
        fail(SpeedList, fill(text(TxtIntRange), "1", "19"));
        return false;
    }
    if (!readDouble(TravelEdit, travel, 0, 2147483647.0)) return false;
    if (!readInt(CyclesEdit, cycles, 1, 10000)) return false;

    // The resolution edit is typed into before a stage type has been applied.
    double res = 0;
    if (!parseDouble(view_.text(ResolutionEdit), res) || std::fabs(res) > FLT_MAX) {
        fail(ResolutionEdit, text(TxtNotNumber));
        return false;
    }
    stepResolution = static_cast<float>(res);
    shown(ResolutionEdit) = view_.text(ResolutionEdit);

    addressIndex = view_.selection(AddressList);
    if (!readInt(DelayEdit, delay, 0, 16777215)) return false;
    return true;
}

std::optional<std::string>& Panel::shown(int ctl)
{
    const int i = ctl - kShownFirst;
    if (i >= 0 && i < kShownCount) return shownInRange_[static_cast<std::size_t>(i)];
    return shownOther_[ctl];
}

void Panel::setText(int ctl, const std::string& t)
{
    // A control the operator typed into is written again even when the field
    // did not change: a refresh puts the stored value back.
    std::optional<std::string>& s = shown(ctl);
    if (s && *s == t && !view_.edited(ctl)) return;
    s = t;
    view_.setText(ctl, t);
}

void Panel::setFloatText(int ctl, float v)
{
    const std::optional<std::string>& s = shown(ctl);
    double value = 0;
    if (s && !view_.edited(ctl) && parseDouble(*s, value) && std::fabs(value) <= FLT_MAX &&
        static_cast<float>(value) == v)
        return;
    setText(ctl, formatFloat(v));
}

void Panel::setSelection(int ctl, int index)
{
    if (view_.selection(ctl) != index) view_.setSelection(ctl, index);
}

void Panel::refreshPanel()
{
    if (holds_ > 0) {
        refreshDue_ = true;
        return;
    }
    refreshNow();
}

void Panel::refreshIfDue()
{
    if (!refreshDue_) return;
    refreshNow();
}

void Panel::refreshNow()
{
    refreshDue_ = false;
    log_.show();
    setText(DirectionMirror, std::to_string(direction));
    setText(SpeedMirror, std::to_string(speedIndex));
    setText(TravelEdit, formatDouble(travel));
    setText(CyclesEdit, std::to_string(cycles));
    setText(DoneEdit, std::to_string(doneCount));
    setText(TotalEdit, std::to_string(totalCount));
    setText(StartSpeedEdit, std::to_string(params.startSpeed));
    setText(StepFactorEdit, std::to_string(params.stepFactor));
    setSelection(DeviceAddressList, params.deviceAddressCode);
    view_.setChecked(FlagsCheck, params.controllerFlags != 0);
    setSelection(MicrostepList, params.microstepCode);
    setFloatText(ResolutionEdit, stepResolution);
    setSelection(AddressList, addressIndex);
    setText(DelayEdit, std::to_string(delay));
    setText(PositionEdit, formatDouble(positionField));
    setText(KeySpeedEdit, std::to_string(params.keySpeed));
    setText(TraceEdit, log_.trace());
    setText(ModelEdit, modelText);
    setText(ProgramNameEdit, programName);
}

// Move to goes with jog: the same exchange on the line.
static const int kActionButtons[] = {ScanButton, JogButton,    AddButton,   RunButton,
                                     DeleteButton, ClearButton, MoveToButton};

void Panel::clearAddress()
{
    addressIndex = -1;
    setSelection(AddressList, -1);
    refreshPanel();
}

void Panel::panelEnable()
{
    for (int id : kActionButtons) view_.enable(id, true);
}

void Panel::panelDisable()
{
    for (int id : kActionButtons) view_.enable(id, false);
}

void Panel::syncModeRestrictions()
{
    buttons_.apply(PanelEvent::ModeSynchronized);
    view_.setChecked(AutoSequenceCheck, true);
    state_.autoSequence = 1;
    delay = 0;
}

void Panel::panelEnableWithRestrictions()
{
    panelEnable();
    if (state_.runMode != RunMode::Sequential) syncModeRestrictions();
}

}  // namespace kvt
