/*
 * Stores a controller's settings in four register writes, each sent once the previous one has been
 * answered. The dialog's values go into the panel's parameters, are checked there, recorded for
 * the address and then sent; writeStep_ tells onReply() which write is next. The device address
 * goes last, so the earlier writes and their replies still use the address the controller already
 * has.
 */
#include "panel/parameter_write.h"

#include "panel/parameter_read.h"

#include "base/buttons.h"
#include "base/clock.h"
#include "base/control_ids.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/timing.h"
#include "base/view.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/link_state.h"
#include "link/serial_port.h"
#include "panel/panel.h"
#include "panel/stage_panel.h"
#include "stage/address_records.h"
#include "stage/param_set_dialog.h"
#include "stage/stage_types.h"

namespace kvt {

void ParameterWrite::openDialog()
{
    Panel& p = panel_;
    if (!port_.isOpen()) {
        screen_.message(text(TxtOpenPortFirst));
        panel_.clearAddress();
        return;
    }
    p.refreshPanel();
    ParamSetDialog& dlg = dialog_;
    dlg.open();
    if (!view_.runDialog(ParamDialog)) return;

    const WorkingParameters& w = dlg.workingParameters;
    p.params.deviceAddressCode = w.deviceAddressCode;
    p.params.microstepCode = w.microstepCode;
    p.params.stepFactor = w.stepFactor;
    p.params.startSpeed = w.startSpeed;
    p.params.keySpeed = w.keySpeed;
    p.params.controllerFlags = w.flags;
    // start() reads the panel's parameters, not the dialog, so the copy above comes first. Values
    // it refuses stay in the panel.
    start();
    stagePanel_.refreshSpeedLists();
}

// Writes registers first to first + count - 1; unused values are passed as 0. Each number is cut
// to one byte, so callers must keep them within 0 to 255.
void ParameterWrite::request(int first, int count, int v1, int v2, int v3)
{
    sendSettingsRequest(
        line_, link_,
        writeRegisters(panel_.selectedAddress, static_cast<std::uint8_t>(first),
                       static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(v1),
                       static_cast<std::uint8_t>(v2), static_cast<std::uint8_t>(v3)));
}

void ParameterWrite::start()
{
    Panel& p = panel_;
    const PanelParameters& params = p.params;
    // An address code from a controller that reported a strange address is
    // refused like no address: no record outside the list may be touched.
    if (!AddressRecords::isListIndex(params.deviceAddressCode)) {
        screen_.message(text(TxtBadAddress));
        return;
    }
    if (params.microstepCode < 0) {
        screen_.message(text(TxtBadMicrosteps));
        return;
    }
    // Sent as one byte: 256 would go out as 0.
    if (params.stepFactor < 1 || params.stepFactor > 255) {
        screen_.message(text(TxtBadStepFactor));
        return;
    }
    if (params.startSpeed < 1 || params.startSpeed > SpeedTable::kMaxIndex) {
        screen_.message(text(TxtBadStartSpeed));
        return;
    }
    if (params.keySpeed < 1 || params.keySpeed > SpeedTable::kMaxIndex) {
        screen_.message(text(TxtBadKeySpeed));
        return;
    }

    // Re-addressing: the old address no longer answers with these settings.
    // With no address selected there is no old record to reset.
    const int selected = view_.selection(AddressList);
    // Both are list indices. With index 2 selected and code 4 to be written, record 2 is reset and
    // record 4 is filled below.
    if (AddressRecords::isListIndex(selected) && params.deviceAddressCode != selected)
        resetAddressRecord(records_[static_cast<std::size_t>(selected)]);

    AddressRecord& rec = records_[static_cast<std::size_t>(params.deviceAddressCode)];
    rec.takeSettings(params);
    // A list with nothing chosen keeps the record's row.
    if (const int row = view_.selection(StageTypeList); validStageType(row)) rec.stageType = row;

    p.panelDisable();
    // A write given up half-way can leave 1 or 2 here, and the first reply would then bring out
    // the wrong registers.
    writeStep_ = 0;
    link_.activeOperation = Operation::WritingParameters;
    request(0x01, 0x03, params.controllerFlags, 0x00, microstepsOf(params.microstepCode));

    StageTypeTable& table = table_;
    table.selectMicrostepCode(dialog_.workingParameters.microstepCode);
    p.putResolution(toFloat(table.currentResolution()));
    p.setText(ResolutionUnitLabel, table.unitWord());
    rec.resolution = p.stepResolution;

    // Not restarted between replies, so the first three must all arrive within this one period.
    clock_.startTimer(SettingsTimerId, kSettingsTimeoutMs);
    p.refreshPanel();
}

void ParameterWrite::onReply()
{
    Panel& p = panel_;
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
            clock_.stopTimer(SettingsTimerId);
            // The list index counts from 0 and the address from 1, so code 4 is sent as 5. The
            // operation goes idle without waiting for this write's reply.
            request(0x00, 0x01, params.deviceAddressCode + 1, 0x00, 0x00);
            writeStep_ = 0;
            link_.activeOperation = Operation::Idle;
            buttons_.apply(PanelEvent::SettingsWritten);
            p.refreshPanel();
            screen_.message(text(TxtWriteDone));
            break;
    }
}

}  // namespace kvt
