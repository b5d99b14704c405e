#include "panel/parameter_read.h"

#include <string>

#include "base/buttons.h"
#include "base/clock.h"
#include "base/control_ids.h"
#include "base/line.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/timing.h"
#include "base/view.h"
#include "link/activity_log.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/link_state.h"
#include "panel/manual_motion.h"
#include "panel/panel.h"
#include "panel/selections.h"
#include "panel/stage_panel.h"
#include "stage/address_records.h"
#include "stage/settings_dialogs.h"
#include "stage/stage_types.h"

namespace kvt {

namespace {

constexpr const char* kApertureModel = "KVT-8820";
constexpr const char* kStageModel = "KVT-7310";

}  // namespace

void sendSettingsRequest(Line& line, LinkState& link, const Payload& request)
{
    line.send(request);
    link.currentAddress = request[1];
    link.replyLetter = request[2];
}

void ParameterRead::request(std::uint8_t firstRegister)
{
    sendSettingsRequest(line_, link_, readRegisters(address_, firstRegister, 4));
}

void ParameterRead::start()
{
    Panel& p = panel_;
    if (!p.readPanel()) return;
    buttons_.apply(PanelEvent::ReadStarted);
    address_ = p.selectedAddress;
    identStage_ = 0;
    // Busy before the frame goes out: a write that fails ends a read, not nothing.
    link_.activeOperation = Operation::ReadingParameters;
    request(0x00);
    // Once for the whole sequence: all three replies must come within it.
    clock_.startTimer(SettingsTimerId, kSettingsTimeoutMs);
    p.refreshPanel();
}

void ParameterRead::onReply(const Reply& r)
{
    switch (identStage_) {
        case 0:
            takeSettings(r.line);
            break;
        case 1:
            takeSpeeds(r.line);
            break;
        case 2:
            takeIdentification(r.line);
            break;
        default:
            identStage_ = 0;
            break;
    }
}

void ParameterRead::takeSettings(const std::string& line)
{
    PanelParameters& params = panel_.params;
    // A bus address outside 1..15 cannot be one: the record stays unread and
    // the address list 1035 is never indexed with it.
    const int bus = replyDataByte(line, 3);
    params.deviceAddressCode = bus >= 1 && bus <= 15 ? bus - 1 : -1;
    params.controllerFlags = replyDataByte(line, 4);
    params.microstepCode = microstepCodeOf(replyDataByte(line, 6));
    identStage_ = 1;
    request(0x0A);
}

void ParameterRead::takeSpeeds(const std::string& line)
{
    Panel& p = panel_;
    PanelParameters& params = p.params;
    params.stepFactor = replyDataByte(line, 3);
    params.startSpeed = replyDataByte(line, 4);
    params.keySpeed = replyDataByte(line, 6);

    AddressRecord& rec = records_.ofAddress(address_);
    rec.takeSettings(params);

    stagePanel_.showRecordRow(rec);
    buttons_.apply(PanelEvent::ReadStep1);
    dialogs_.follow(rec);
    p.speedIndex = 10;
    stagePanel_.refreshSpeedLists();

    // No stage chosen: no resolution either, until the operator picks a row.
    if (validStageType(rec.stageType)) {
        rec.resolution =
            table_.resolution(table_.selectedRow(), params.microstepCode);
        p.putResolution(toFloat(rec.resolution));
    } else {
        p.putResolution(0);
    }
    p.refreshPanel();
    identStage_ = 2;
    request(0x04);
}

void ParameterRead::takeIdentification(const std::string& line)
{
    Panel& p = panel_;
    clock_.stopTimer(SettingsTimerId);
    p.modelText = modelFromReply(line);
    log_.traceText(p.modelText);
    // Idle first: the aperture query comes on only on a free line.
    identStage_ = 0;
    link_.activeOperation = Operation::Idle;
    buttons_.apply(PanelEvent::ReadFinished);
    p.modelText.insert(3, "-");
    AddressRecord& rec = records_.ofAddress(address_);
    rec.learned = true;
    rec.model = p.modelText;

    const std::string connected = text(TxtController) + p.modelText + text(TxtConnected);
    if (p.modelText.find(kApertureModel) != std::string::npos) {
        screen_.message(connected);
        // An aperture whose stage was never chosen is one: the row shows
        // before the query, as for a stored aperture row.
        if (!validStageType(records_.ofAddress(address_).stageType))
            view_.setSelection(StageTypeList, StageKvt8820);
        // Goes out only when the list already shows the aperture row.
        manual_.aperturePosition();
        view_.setSelection(StageTypeList, StageKvt8820);
        p.refreshPanel();
        stagePanel_.applyStageType();
    } else if (p.modelText.find(kStageModel) != std::string::npos) {
        screen_.message(connected);
        p.refreshPanel();
    }
    showUnitLabels(panel_, table_, view_.selection(StageTypeList));
}

void ParameterRead::onSettingsTimeout()
{
    // A tick left over from an exchange that already ended says nothing.
    const Operation op = link_.activeOperation;
    if (op != Operation::ReadingParameters && op != Operation::WritingParameters) {
        clock_.stopTimer(SettingsTimerId);
        return;
    }
    giveUp(true);
}

void ParameterRead::giveUp(bool tell)
{
    const bool reading = link_.activeOperation == Operation::ReadingParameters;
    link_.activeOperation = Operation::Idle;
    clock_.stopTimer(SettingsTimerId);
    if (tell) screen_.message(text(TxtNoResponse));
    identStage_ = 0;

    // A read resets the record it was filling; a write the selected address's.
    const int index = reading ? address_ - 1 : view_.selection(AddressList);
    if (AddressRecords::isListIndex(index))
        resetAddressRecord(records_[static_cast<std::size_t>(index)]);

    panel_.clearAddress();
    buttons_.apply(PanelEvent::SettingsTimeout);
}

}  // namespace kvt
