#include "panel/manual_motion.h"

#include <cmath>

#include "base/control_ids.h"
#include "base/exchanges.h"
#include "base/line.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/serial_port.h"
#include "panel/add_step.h"
#include "panel/engine.h"
#include "panel/panel.h"
#include "panel/stage_panel.h"
#include "program/motion_program.h"
#include "stage/address_records.h"
#include "stage/stage_types.h"

namespace kvt {

namespace {

constexpr double kApertureUnitMm = 0.003125;  // one count of the aperture's position
constexpr double kResetTravel = 1000;         // the reset drives this far against the end

bool blank(const std::string& s)
{
    return s.find_first_not_of(" \t") == std::string::npos;
}

}  // namespace

bool ManualMotion::portOpen()
{
    // Caught here, not at the first frame: a move that fails there has
    // already put its own listing in the log.
    if (port_.isOpen()) return true;
    screen_.message(text(TxtOpenPortFirst));
    return false;
}

bool ManualMotion::addressChosen()
{
    // The panel keeps the last address after its selection is cleared; a move
    // must not go there unseen.
    if (!AddressRecords::isListIndex(view_.selection(AddressList))) {
        screen_.message(text(TxtSelectAddressFirst));
        return false;
    }
    return true;
}

bool ManualMotion::resolutionShown()
{
    if (view_.selection(StageTypeList) < 0) {
        screen_.message(text(TxtChooseResolution));
        return false;
    }
    if (blank(view_.text(ResolutionEdit))) {
        screen_.message(text(TxtEnterResolution));
        return false;
    }
    return true;
}

void ManualMotion::jog()
{
    // Its button is off while the line is busy: one exchange at a time.
    if (exchanges_.busy() || !portOpen()) return;
    Panel& p = panel_;
    if (!p.readPanel() || !resolutionShown() || !addressChosen()) return;
    ProgramStep s;
    if (!addStep_.panelStep(s, false)) return;
    plan_.clear();
    for (int i = 0; i < p.cycles; ++i) plan_.append(s);
    p.cycles = 1;
    p.setText(CyclesEdit, "1");
    engine_.runManual(plan_, MoveKind::Jog);
}

void ManualMotion::stageReset()
{
    // Its button is off while the line is busy: one exchange at a time.
    if (exchanges_.busy() || !portOpen()) return;
    Panel& p = panel_;
    if (!stagePanel_.requireStageType()) return;
    // No move count comes from a resolution that is not a positive number.
    const double res = static_cast<double>(p.stepResolution);
    if (!std::isfinite(res) || res <= 0) {
        screen_.message(text(TxtEnterResolution));
        return;
    }
    if (!addressChosen()) return;
    const double count = std::trunc(2 * kResetTravel / res);
    if (!(count <= 4294967295.0)) {
        screen_.message(kTravelTooLong);
        return;
    }
    ProgramStep s;
    s.address = p.selectedAddress;
    s.direction = 1;
    s.speedIndex = p.speedIndex;
    s.setPulseValue(static_cast<std::uint32_t>(count));
    s.delayMs = programState_.autoSequence == 1 ? 0 : p.delay;
    s.signedTravel = p.direction == 1 ? -p.travel : p.travel;
    plan_.clear();
    plan_.append(s);
    engine_.runManual(plan_, MoveKind::StageReset);
}

void ManualMotion::displayZero()
{
    const int index = view_.selection(AddressList);
    if (!AddressRecords::isListIndex(index)) {
        screen_.message(text(TxtSelectAxis));
        return;
    }
    markKnown(records_[static_cast<std::size_t>(index)], 0);
    panel_.positionField = 0;
    panel_.refreshPanel();
}

void ManualMotion::aperturePosition()
{
    if (view_.selection(StageTypeList) != StageKvt8820) return;
    line_.send(readAperture(panel_.selectedAddress));
}

void ManualMotion::onApertureReply(const std::string& line)
{
    std::uint32_t count = 0;
    for (int i = 7; i >= 4; --i) count = count * 256 + replyDataByte(line, i);
    const double diameter = count * kApertureUnitMm;
    const int index = view_.selection(AddressList);
    if (!AddressRecords::isListIndex(index)) {
        screen_.message(text(TxtSelectAxis));
        return;
    }
    // The aperture says where it is: nothing is summed.
    markKnown(records_[static_cast<std::size_t>(index)], diameter);
    panel_.positionField = diameter;
    panel_.refreshPanel();
}

}  // namespace kvt
