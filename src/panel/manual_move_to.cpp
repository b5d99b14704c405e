// Move to a position and the key pair's jog: the same exchange as a jog.
#include <cmath>

#include "base/control_ids.h"
#include "base/exchanges.h"
#include "base/numbers.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "link/frame.h"
#include "panel/engine.h"
#include "panel/manual_motion.h"
#include "panel/panel.h"
#include "program/motion_program.h"
#include "stage/address_records.h"
#include "stage/stage_types.h"

namespace kvt {

namespace {

std::string withUnit(double v, const AddressRecord& r)
{
    const std::string unit = unitOf(r);
    return formatDouble(v) + (unit.empty() ? "" : " " + unit);
}

// %1..%4 replaced.
std::string filled(std::string pattern, std::initializer_list<std::string> pieces)
{
    char mark[] = "%1";
    for (const std::string& p : pieces) {
        for (std::size_t at = pattern.find(mark); at != std::string::npos; at = pattern.find(mark, at + p.size()))
            pattern.replace(at, 2, p);
        ++mark[1];
    }
    return pattern;
}

}  // namespace

void ManualMotion::moveTo()
{
    // Its button is off while the line is busy: one exchange at a time.
    if (exchanges_.busy() || !portOpen()) return;
    Panel& p = panel_;
    if (!p.readPanel() || !resolutionShown() || !addressChosen()) return;
    double target = 0;
    const std::string typed = view_.text(MoveToEdit);
    if (typed.find_first_not_of(" \t") == std::string::npos) {
        screen_.message(text(TxtMoveToNoTarget));
        view_.setFocus(MoveToEdit);
        return;
    }
    if (!scanDouble(typed, target) || !std::isfinite(target)) {
        screen_.message(text(TxtNotNumber));
        view_.setFocus(MoveToEdit);
        return;
    }
    followSettings(records_);
    AddressRecord& r = records_[static_cast<std::size_t>(view_.selection(AddressList))];
    const std::string at = addressName(p.selectedAddress);
    // Asked whatever the limits: the move is computed from this position.
    if (r.trust == PositionTrust::Unknown &&
        !view_.ask(filled(text(TxtMoveToUnknown), {at, withUnit(r.position, r), withUnit(target, r)}),
                   kAskUnknownCaption))
        return;
    // The record holds the stage's resolution unrounded; the panel counts with
    // it as a float, and the counts travel what the stage does.
    const double res = static_cast<float>(r.resolution) == p.stepResolution ? r.resolution
                                                                            : static_cast<double>(p.stepResolution);
    const bool aperture = view_.selection(StageTypeList) == StageKvt8820;
    const std::int32_t delay = programState_.autoSequence == 1 ? 0 : p.delay;
    moveTo_ = moveToStep(p.selectedAddress, r.position, target, res, aperture, p.speedIndex, delay);
    switch (moveTo_.kind) {
        case MoveToStep::Refused:
            screen_.message(moveTo_.error);
            return;
        case MoveToStep::Stay:
            screen_.message(fill(text(TxtMoveToThere), at, withUnit(r.position, r)));
            return;
        case MoveToStep::Move:
            break;
    }
    moveToDone_ = moveTo_.rounded(target)
                      ? filled(text(TxtMoveToRounded), {at, withUnit(moveTo_.reached, r), withUnit(target, r),
                                                        withUnit(moveTo_.countTravel, r)})
                      : fill(text(TxtMoveToDone), at, withUnit(moveTo_.reached, r));
    plan_.clear();
    plan_.append(moveTo_.step);
    engine_.runManual(plan_, MoveKind::MoveTo, moveToDone_);
}

void ManualMotion::jogToward(int direction)
{
    // As the operator would: choose the direction, then click jog.
    if (exchanges_.busy() || !view_.isEnabled(JogButton)) return;
    view_.setSelection(DirectionList, direction);
    panel_.direction = static_cast<std::uint8_t>(direction);
    jog();
}

}  // namespace kvt
