#include "panel/selections.h"

#include "base/buttons.h"
#include "base/control_ids.h"
#include "base/exchanges.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "link/serial_port.h"
#include "panel/panel.h"
#include "panel/parameter_read.h"
#include "panel/stage_panel.h"
#include "stage/address_records.h"
#include "stage/settings_dialogs.h"
#include "stage/stage_types.h"

namespace kvt {

namespace {

bool validAddressIndex(int index)
{
    return AddressRecords::isListIndex(index);
}

// A stored code outside the list 1035 counts as never read.
bool recordRead(const AddressRecord& rec)
{
    return rec.deviceAddressCode >= 0 && rec.deviceAddressCode <= AddressRecords::kAddresses;
}

}  // namespace

void showUnitLabels(Panel& panel, const StageTypeTable& table, int row)
{
    // "Others" moves in the unit of the custom stage in force.
    const std::string unit = row == StageOthers
                                 ? "(" + table.row(StageOthers).unit + ")"
                                 : (isRotationRow(row) ? kUnitDeg : kUnitMm);
    panel.setText(TravelUnitLabel, unit);
    panel.setText(ResolutionUnitLabel, unit);
}

void Selections::clearAddress()
{
    panel_.clearAddress();
}

bool addressKnown(View& view, const AddressRecords& records)
{
    const int index = view.selection(AddressList);
    return validAddressIndex(index) && recordRead(records[static_cast<std::size_t>(index)]);
}

bool Selections::addressKnown()
{
    return kvt::addressKnown(view_, records_);
}

void Selections::addressSelected()
{
    Panel& p = panel_;
    if (!port_.isOpen()) {
        screen_.message(text(TxtOpenPortFirst));
        clearAddress();
        return;
    }
    if (!p.readPanel()) return;
    if (!validAddressIndex(p.addressIndex)) return;
    const auto address = static_cast<std::uint8_t>(p.addressIndex + 1);
    AddressRecord& rec = records_.ofAddress(address);
    // While a run, jog, scan or read holds the link, no button may come on and
    // an address that would need a read is not taken: a jog would go to it.
    const bool busy = exchanges_.busy();
    if (!recordRead(rec) && busy) {
        screen_.message(text(TxtBusyRead));
        clearAddress();
        return;
    }
    p.selectedAddress = address;
    // The display belongs to this address from now on, also while its
    // settings are still being read.
    p.positionField = rec.position;

    if (!recordRead(rec)) {
        read_.start();
    } else {
        p.params = rec.settings();
        stagePanel_.showRecordRow(rec);
        p.putResolution(validStageType(rec.stageType) ? toFloat(rec.resolution) : 0.0f);
        dialogs_.follow(rec);
        stagePanel_.refreshSpeedLists();
        if (!busy) buttons_.apply(PanelEvent::AddressKnown);
        p.refreshPanel();
    }
    showUnitLabels(panel_, table_, rec.stageType);
}

void Selections::speedSelected()
{
    Panel& p = panel_;
    if (!p.readPanel()) return;
    const int sel = view_.selection(SpeedList);
    if (sel < 0 || sel >= SpeedTable::kMaxIndex) return;
    p.speedIndex = static_cast<std::uint8_t>(sel + 1);
    p.refreshPanel();
}

void Selections::directionSelected()
{
    Panel& p = panel_;
    if (!p.readPanel()) return;
    const int sel = view_.selection(DirectionList);
    if (sel < 0 || sel > 1) return;
    p.direction = static_cast<std::uint8_t>(sel);
    p.refreshPanel();
}

void copyPosition(View& view, Panel& panel, const AddressRecords& records)
{
    const int index = view.selection(AddressList);
    if (!validAddressIndex(index)) return;
    panel.positionField = records[static_cast<std::size_t>(index)].position;
}

void Selections::positionCopy()
{
    copyPosition(view_, panel_, records_);
}

}  // namespace kvt
