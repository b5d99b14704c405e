#include "panel/parameter_read.h"

#include <string>

#include "base/timing.h"
#include "link/identification.h"
#include "panel/enabling.h"
#include "panel/selections.h"
#include "panel/stage_ctrl.h"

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
    sendSettingsRequest(c_, c_.link, readRegisters(address_, firstRegister, 4));
}

void ParameterRead::start()
{
    Panel& p = c_.panel;
    if (!p.readPanel()) return;
    applyEnabling(c_, PanelEvent::ReadStarted);
    address_ = p.selectedAddress;
    identStage_ = 0;
    // Busy before the frame goes out: a write that fails ends a read, not nothing.
    c_.link.activeOperation = Operation::ReadingParameters;
    request(0x00);
    // Once for the whole sequence: all three replies must come within it.
    c_.clock.startTimer(SettingsTimerId, kSettingsTimeoutMs);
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
    PanelParameters& params = c_.panel.params;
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
    Panel& p = c_.panel;
    PanelParameters& params = p.params;
    params.stepFactor = replyDataByte(line, 3);
    params.startSpeed = replyDataByte(line, 4);
    params.keySpeed = replyDataByte(line, 6);

    AddressRecord& rec = c_.records.ofAddress(address_);
    rec.takeSettings(params);

    c_.stagePanel.showRecordRow(rec);
    applyEnabling(c_, PanelEvent::ReadStep1);
    c_.loadDialogParameters(rec);
    p.speedIndex = 10;
    c_.stagePanel.refreshSpeedLists();

    // No stage chosen: no resolution either, until the operator picks a row.
    if (validStageType(rec.stageType)) {
        rec.resolution =
            c_.stageTable.resolution(c_.stageTable.selectedRow(), params.microstepCode);
        p.stepResolution = toFloat(rec.resolution);
    } else {
        p.stepResolution = 0;
    }
    p.refreshPanel();
    identStage_ = 2;
    request(0x04);
}

void ParameterRead::takeIdentification(const std::string& line)
{
    Panel& p = c_.panel;
    c_.clock.stopTimer(SettingsTimerId);
    p.modelText = modelFromReply(line);
    c_.log.traceText(p.modelText);
    applyEnabling(c_, PanelEvent::ReadFinished);
    identStage_ = 0;
    c_.link.activeOperation = Operation::Idle;
    p.modelText.insert(3, "-");
    AddressRecord& rec = c_.records.ofAddress(address_);
    rec.learned = true;
    rec.model = p.modelText;

    const std::string connected = text(TxtController) + p.modelText + text(TxtConnected);
    if (p.modelText.find(kApertureModel) != std::string::npos) {
        c_.message(connected);
        // An aperture whose stage was never chosen is one: the row shows
        // before the query, as for a stored aperture row.
        if (!validStageType(c_.records.ofAddress(address_).stageType))
            c_.view.setSelection(StageTypeList, StageKvt8820);
        // Goes out only when the list already shows the aperture row.
        c_.manual.aperturePosition();
        c_.view.setSelection(StageTypeList, StageKvt8820);
        p.refreshPanel();
        c_.stagePanel.applyStageType();
    } else if (p.modelText.find(kStageModel) != std::string::npos) {
        c_.message(connected);
        p.refreshPanel();
    }
    showUnitLabels(c_.panel, c_.stageTable, c_.view.selection(StageTypeList));
}

void ParameterRead::onSettingsTimeout()
{
    // A tick left over from an exchange that already ended says nothing.
    const Operation op = c_.link.activeOperation;
    if (op != Operation::ReadingParameters && op != Operation::WritingParameters) {
        c_.clock.stopTimer(SettingsTimerId);
        return;
    }
    giveUp(true);
}

void ParameterRead::giveUp(bool tell)
{
    const bool reading = c_.link.activeOperation == Operation::ReadingParameters;
    c_.link.activeOperation = Operation::Idle;
    c_.clock.stopTimer(SettingsTimerId);
    if (tell) c_.message(text(TxtNoResponse));
    identStage_ = 0;

    // A read resets the record it was filling; a write the selected address's.
    const int index = reading ? address_ - 1 : c_.view.selection(AddressList);
    if (AddressRecords::isListIndex(index))
        resetAddressRecord(c_.records[static_cast<std::size_t>(index)]);

    c_.selections.clearAddress();
    applyEnabling(c_, PanelEvent::SettingsTimeout);
}

}  // namespace kvt
