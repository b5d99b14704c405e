#include "panel/parameter_write.h"

#include "panel/parameter_read.h"

#include "base/timing.h"
#include "panel/enabling.h"
#include "panel/stage_ctrl.h"

namespace kvt {

void ParameterWrite::openDialog()
{
    Panel& p = c_.panel;
    if (!c_.port.isOpen()) {
        c_.message(text(TxtOpenPortFirst));
        c_.selections.clearAddress();
        return;
    }
    p.refreshPanel();
    ParamSetDialog& dlg = c_.paramDialog;
    dlg.open();
    if (!c_.view.runDialog(ParamDialog)) return;

    const WorkingParameters& w = dlg.workingParameters;
    p.params.deviceAddressCode = w.deviceAddressCode;
    p.params.microstepCode = w.microstepCode;
    p.params.stepFactor = w.stepFactor;
    p.params.startSpeed = w.startSpeed;
    p.params.keySpeed = w.keySpeed;
    p.params.controllerFlags = w.flags;
    start();
    c_.stagePanel.refreshSpeedLists();
}

void ParameterWrite::request(int first, int count, int v1, int v2, int v3)
{
    sendSettingsRequest(
        c_, c_.link,
        writeRegisters(c_.panel.selectedAddress, static_cast<std::uint8_t>(first),
                       static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(v1),
                       static_cast<std::uint8_t>(v2), static_cast<std::uint8_t>(v3)));
}

void ParameterWrite::start()
{
    Panel& p = c_.panel;
    const PanelParameters& params = p.params;
    // An address code from a controller that reported a strange address is
    // refused like no address: no record outside the list may be touched.
    if (!AddressRecords::isListIndex(params.deviceAddressCode)) {
        c_.message(text(TxtBadAddress));
        return;
    }
    if (params.microstepCode < 0) {
        c_.message(text(TxtBadMicrosteps));
        return;
    }
    if (params.stepFactor < 1 || params.stepFactor > 255) {
        c_.message(text(TxtBadStepFactor));
        return;
    }
    if (params.startSpeed < 1 || params.startSpeed > SpeedTable::kMaxIndex) {
        c_.message(text(TxtBadStartSpeed));
        return;
    }
    if (params.keySpeed < 1 || params.keySpeed > SpeedTable::kMaxIndex) {
        c_.message(text(TxtBadKeySpeed));
        return;
    }

    // Re-addressing: the old address no longer answers with these settings.
    // With no address selected there is no old record to reset.
    const int selected = c_.view.selection(AddressList);
    if (AddressRecords::isListIndex(selected) && params.deviceAddressCode != selected)
        resetAddressRecord(c_.records[static_cast<std::size_t>(selected)]);

    AddressRecord& rec = c_.records[static_cast<std::size_t>(params.deviceAddressCode)];
    rec.takeSettings(params);
    // A list with nothing chosen keeps the record's row.
    if (const int row = c_.view.selection(StageTypeList); validStageType(row)) rec.stageType = row;

    p.panelDisable();
    writeStep_ = 0;
    c_.link.activeOperation = Operation::WritingParameters;
    request(0x01, 0x03, params.controllerFlags, 0x00, microstepsOf(params.microstepCode));

    StageTypeTable& table = c_.stageTable;
    table.selectMicrostepCode(c_.paramDialog.workingParameters.microstepCode);
    p.stepResolution = toFloat(table.currentResolution());
    p.setText(ResolutionUnitLabel, table.unitWord());
    rec.resolution = p.stepResolution;

    c_.clock.startTimer(SettingsTimerId, kSettingsTimeoutMs);
    p.refreshPanel();
}

void ParameterWrite::onReply()
{
    Panel& p = c_.panel;
    const PanelParameters& params = p.params;
    switch (writeStep_) {
        case 0:
            request(0x0A, 0x02, params.stepFactor, params.startSpeed, 0x00);
            writeStep_ = 1;
            p.refreshPanel();
            break;
        case 1:
            request(0x0D, 0x01, params.keySpeed, 0x00, 0x00);
            writeStep_ = 2;
            p.refreshPanel();
            break;
        default:
            c_.clock.stopTimer(SettingsTimerId);
            request(0x00, 0x01, params.deviceAddressCode + 1, 0x00, 0x00);
            writeStep_ = 0;
            c_.link.activeOperation = Operation::Idle;
            applyEnabling(c_, PanelEvent::SettingsWritten);
            p.refreshPanel();
            c_.message(text(TxtWriteDone));
            break;
    }
}

}  // namespace kvt
