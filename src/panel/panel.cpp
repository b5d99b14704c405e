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
    const std::int32_t before = field;
    const bool ok = readIntField(view_, ctl, lo, hi, field);
    // A number taken, even out of range, is the copy of what the control shows.
    if (ok || field != before) shown(ctl) = std::to_string(field);
    return ok;
}

bool Panel::readDouble(int ctl, double& field, double lo, double hi)
{
    double v = 0;
    if (!scanDouble(view_.text(ctl), v)) {
        fail(ctl, text(TxtNotNumber));
        return false;
    }
    // Too large to hold: kept as a value that still reads back as a number.
    field = std::clamp(v, -1e308, 1e308);
    shown(ctl) = formatDouble(field);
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
    std::optional<std::string>& s = shown(ctl);
    if (s && *s == t && !view_.edited(ctl)) return;
    s = t;
    view_.setText(ctl, t);
}

void Panel::follow(int ctl, const std::string& t)
{
    // The copy is what the core last wrote or read: the control holds it, or
    // what the operator typed since, which stays.
    std::optional<std::string>& s = shown(ctl);
    if (s && *s == t) return;
    s = t;
    view_.setText(ctl, t);
}

void Panel::followFloat(int ctl, float v)
{
    std::optional<std::string>& s = shown(ctl);
    // Set on purpose: what the control shows now, when it is that value.
    const std::string now = s ? *s : view_.text(ctl);
    double value = 0;
    if (parseDouble(now, value) && std::fabs(value) <= FLT_MAX && static_cast<float>(value) == v) {
        s = now;
        return;
    }
    follow(ctl, formatFloat(v));
}

void Panel::putDelay(std::int32_t v)
{
    delay = v;
    shown(DelayEdit).reset();
}

void Panel::putResolution(float v)
{
    stepResolution = v;
    shown(ResolutionEdit).reset();
}

namespace {

// The panel's fields an operator types or chooses, with the control that shows each.
const int kHeldEdits[] = {TravelEdit, CyclesEdit, DelayEdit};

}  // namespace

Panel::Kept Panel::keep(const std::vector<int>& edits)
{
    Kept h;
    for (int ctl : kHeldEdits) h.texts[ctl] = view_.text(ctl);
    for (int ctl : edits) h.texts[ctl] = view_.text(ctl);
    for (int ctl : kHeldEdits) h.shown[ctl] = shown(ctl);
    h.directionSelection = view_.selection(DirectionList);
    h.speedSelection = view_.selection(SpeedList);
    h.travel = travel;
    h.cycles = cycles;
    h.delay = delay;
    h.direction = direction;
    h.speedIndex = speedIndex;
    return h;
}

void Panel::putBack(const Kept& h, int ctl)
{
    switch (ctl) {
        case TravelEdit:
            travel = h.travel;
            break;
        case CyclesEdit:
            cycles = h.cycles;
            break;
        case DelayEdit:
            delay = h.delay;
            break;
        // A list's field is shown in its mirror, which the next refresh writes.
        case DirectionList:
            view_.setSelection(DirectionList, h.directionSelection);
            direction = h.direction;
            return;
        case SpeedList:
            // A list whose items changed meanwhile (another stage type) keeps its own.
            view_.setSelection(SpeedList, h.speedSelection);
            if (view_.selection(SpeedList) != h.speedSelection) return;
            speedIndex = h.speedIndex;
            return;
        default:
            break;
    }
    auto text = h.texts.find(ctl);
    if (text == h.texts.end()) return;
    view_.setText(ctl, text->second);
    if (auto held = h.shown.find(ctl); held != h.shown.end()) shown(ctl) = held->second;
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
    follow(DirectionMirror, std::to_string(direction));
    follow(SpeedMirror, std::to_string(speedIndex));
    follow(TravelEdit, formatDouble(travel));
    follow(CyclesEdit, std::to_string(cycles));
    follow(DoneEdit, std::to_string(doneCount));
    follow(TotalEdit, std::to_string(totalCount));
    follow(StartSpeedEdit, std::to_string(params.startSpeed));
    follow(StepFactorEdit, std::to_string(params.stepFactor));
    setSelection(DeviceAddressList, params.deviceAddressCode);
    view_.setChecked(FlagsCheck, params.controllerFlags != 0);
    setSelection(MicrostepList, params.microstepCode);
    followFloat(ResolutionEdit, stepResolution);
    setSelection(AddressList, addressIndex);
    follow(DelayEdit, std::to_string(delay));
    follow(PositionEdit, formatDouble(positionField));
    follow(KeySpeedEdit, std::to_string(params.keySpeed));
    follow(TraceEdit, log_.trace());
    follow(ModelEdit, modelText);
    follow(ProgramNameEdit, programName);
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
    putDelay(0);
}

void Panel::panelEnableWithRestrictions()
{
    panelEnable();
    if (state_.runMode != RunMode::Sequential) syncModeRestrictions();
}

}  // namespace kvt
