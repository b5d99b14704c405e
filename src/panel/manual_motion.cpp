#include "panel/manual_motion.h"

#include <cmath>

#include "panel/stage_ctrl.h"

namespace kvt {

namespace {

constexpr double kApertureUnitMm = 0.003125;  // one count of the aperture's position
constexpr double kResetTravel = 1000;         // the reset drives this far against the end

bool blank(const std::string& s)
{
    return s.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

void ManualMotion::jog()
{
    // Its button is off while the link is busy; a jog would empty the running
    // program and start its own move in the middle of it.
    if (c_.linkBusy()) return;
    Panel& p = c_.panel;
    if (!p.readPanel()) return;
    if (c_.view.selection(StageTypeList) < 0) {
        c_.message(text(TxtChooseResolution));
        return;
    }
    if (blank(c_.view.text(ResolutionEdit))) {
        c_.message(text(TxtEnterResolution));
        return;
    }
    ProgramStep s;
    if (!c_.addStep.panelStep(s, false)) return;
    plan_.clear();
    for (int i = 0; i < p.cycles; ++i) plan_.append(s);
    p.cycles = 1;
    p.setText(CyclesEdit, "1");
    c_.engine.runManual(plan_, true);
}

void ManualMotion::stageReset()
{
    // Its button is off while the link is busy; a reset would append to a
    // running program and start it over.
    if (c_.linkBusy()) return;
    Panel& p = c_.panel;
    if (!c_.stagePanel.requireStageType()) return;
    // No move count comes from a resolution that is not a positive number.
    const double res = static_cast<double>(p.stepResolution);
    if (!std::isfinite(res) || res <= 0) {
        c_.message(text(TxtEnterResolution));
        return;
    }
    const double count = std::trunc(2 * kResetTravel / res);
    if (!(count <= 4294967295.0)) {
        c_.message(kTravelTooLong);
        return;
    }
    ProgramStep s;
    s.address = p.selectedAddress;
    s.direction = 1;
    s.speedIndex = p.speedIndex;
    s.setPulseValue(static_cast<std::uint32_t>(count));
    s.delayMs = c_.progState.autoSequence == 1 ? 0 : p.delay;
    s.signedTravel = p.direction == 1 ? -p.travel : p.travel;
    plan_.clear();
    plan_.append(s);
    c_.engine.runManual(plan_, false);
}

void ManualMotion::displayZero()
{
    const int index = c_.view.selection(AddressList);
    if (!AddressRecords::isListIndex(index)) {
        c_.message(text(TxtSelectAxis));
        return;
    }
    c_.records[static_cast<std::size_t>(index)].position = 0;
    c_.panel.positionField = 0;
    c_.panel.refreshPanel();
}

void ManualMotion::aperturePosition()
{
    if (c_.view.selection(StageTypeList) != StageKvt8820) return;
    c_.send(readAperture(c_.panel.selectedAddress));
}

void ManualMotion::onApertureReply(const std::string& line)
{
    std::uint32_t count = 0;
    for (int i = 7; i >= 4; --i) count = count * 256 + replyDataByte(line, i);
    const double diameter = count * kApertureUnitMm;
    const int index = c_.view.selection(AddressList);
    if (!AddressRecords::isListIndex(index)) {
        c_.message(text(TxtSelectAxis));
        return;
    }
    c_.records[static_cast<std::size_t>(index)].position = diameter;
    c_.panel.positionField = diameter;
    c_.panel.refreshPanel();
}

}  // namespace kvt
