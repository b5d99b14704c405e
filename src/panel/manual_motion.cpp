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
    if (!c_.program.empty()) {
        c_.emptyProgram();
        c_.log.replace(kProgramClearedNotice, 0);
        p.refreshPanel();
    }
    c_.link.activeOperation = Operation::Jogging;
    if (c_.addStep.add()) {
        // A jog's own step is no program to keep: closing asks about the move only.
        c_.program.markSaved(c_.program.revision());
        c_.engine.run(0);
    }
    // A jog that did not start leaves the link free: a busy link would refuse
    // reading any further controller.
    if (c_.link.activeOperation == Operation::Jogging) c_.link.activeOperation = Operation::Idle;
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
    const std::size_t keep = c_.program.count();
    ProgramStep s;
    s.address = p.selectedAddress;
    s.direction = 1;
    s.speedIndex = p.speedIndex;
    s.setPulseValue(static_cast<std::uint32_t>(count));
    s.delayMs = c_.progState.autoSequence == 1 ? 0 : p.delay;
    s.signedTravel = p.direction == 1 ? -p.travel : p.travel;
    c_.program.append(s);
    p.totalCount = static_cast<std::int32_t>(c_.program.count());
    c_.engine.run(keep);
}

void ManualMotion::displayZero()
{
    const int index = c_.view.selection(AddressList);
    if (index < 0 || index >= AddressRecords::kCount - 1) {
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
    if (index < 0 || index >= AddressRecords::kCount - 1) {
        c_.message(text(TxtSelectAxis));
        return;
    }
    c_.records[static_cast<std::size_t>(index)].position = diameter;
    c_.panel.positionField = diameter;
    c_.panel.refreshPanel();
}

}  // namespace kvt
