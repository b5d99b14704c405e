#include "panel/selections.h"

#include "panel/enabling.h"
#include "panel/stage_ctrl.h"

namespace kvt {

namespace {

constexpr int kAddressItems = 15;  // "1".."15"

bool validAddressIndex(int index)
{
    return index >= 0 && index < kAddressItems;
}

// A stored code outside the list 1035 counts as never read.
bool recordRead(const AddressRecord& rec)
{
    return rec.deviceAddressCode >= 0 && rec.deviceAddressCode <= kAddressItems;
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
    Panel& p = c_.panel;
    p.addressIndex = -1;
    p.setSelection(AddressList, -1);
    p.refreshPanel();
}

bool Selections::addressKnown()
{
    const int index = c_.view.selection(AddressList);
    return validAddressIndex(index) && recordRead(c_.records[static_cast<std::size_t>(index)]);
}

void Selections::addressSelected()
{
    Panel& p = c_.panel;
    if (!c_.port.isOpen()) {
        c_.message(text(TxtOpenPortFirst));
        clearAddress();
        return;
    }
    if (!p.readPanel()) return;
    if (!validAddressIndex(p.addressIndex)) return;
    const auto address = static_cast<std::uint8_t>(p.addressIndex + 1);
    AddressRecord& rec = c_.records.ofAddress(address);
    // While a run, jog, scan or read holds the link, no button may come on and
    // an address that would need a read is not taken: a jog would go to it.
    const bool busy = c_.linkBusy();
    if (!recordRead(rec) && busy) {
        c_.message(text(TxtBusyRead));
        clearAddress();
        return;
    }
    p.selectedAddress = address;
    // The display belongs to this address from now on, also while its
    // settings are still being read.
    p.positionField = rec.position;

    if (!recordRead(rec)) {
        c_.paramRead.start();
    } else {
        p.params = rec.settings();
        c_.stagePanel.showRecordRow(rec);
        p.stepResolution = validStageType(rec.stageType) ? toFloat(rec.resolution) : 0.0f;
        c_.loadDialogParameters(rec);
        c_.stagePanel.refreshSpeedLists();
        if (!busy) applyEnabling(c_, PanelEvent::AddressKnown);
        p.refreshPanel();
    }
    showUnitLabels(c_.panel, c_.stageTable, rec.stageType);
}

void Selections::speedSelected()
{
    Panel& p = c_.panel;
    if (!p.readPanel()) return;
    const int sel = c_.view.selection(SpeedList);
    if (sel < 0 || sel >= SpeedTable::kMaxIndex) return;
    p.speedIndex = static_cast<std::uint8_t>(sel + 1);
    p.refreshPanel();
}

void Selections::directionSelected()
{
    Panel& p = c_.panel;
    if (!p.readPanel()) return;
    const int sel = c_.view.selection(DirectionList);
    if (sel < 0 || sel > 1) return;
    p.direction = static_cast<std::uint8_t>(sel);
    p.refreshPanel();
}

void Selections::positionCopy()
{
    const int index = c_.view.selection(AddressList);
    if (!validAddressIndex(index)) return;
    c_.panel.positionField = c_.records[static_cast<std::size_t>(index)].position;
}

}  // namespace kvt
