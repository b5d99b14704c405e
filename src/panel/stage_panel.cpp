/*
 * Turns the stage type chosen in the list into a resolution for the selected address, and brings
 * the address record, the stage table, the panel's fields and the two speed lists in line with it.
 * The main path is applyStageType(): it checks the address and the row, stores the row in the
 * record, hands over to the custom dialog or to the listed row, and ends by refilling the speed
 * lists. Selections are read from the view at each use, not cached here. The records are filled by
 * onInit() and written back by saveRecords().
 */
#include "panel/stage_panel.h"

#include "base/buttons.h"
#include "base/control_ids.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "panel/panel.h"
#include "stage/address_records.h"
#include "stage/custom_stage.h"
#include "stage/profile.h"

namespace kvt {

namespace {

// The kind only picks the word used in the status message; a kind without a case of its own reads
// as translation.
int resolutionWordId(StageKind kind)
{
    switch (kind) {
        case StageKind::Rotation:
            return TxtRotationRes;
        case StageKind::Lift:
            return TxtLiftRes;
        case StageKind::Aperture:
            return TxtApertureRes;
        default:
            return TxtTranslationRes;
    }
}

const char* unitLabel(int row)
{
    return isRotationRow(row) ? kUnitDeg : kUnitMm;
}

}  // namespace

void StagePanel::onInit()
{
    view_.setItems(StageTypeList, stageItemTexts());
    records_.load(profile_);
}

void StagePanel::saveRecords()
{
    records_.save(profile_);
}

void StagePanel::applyStageType()
{
    const int index = view_.selection(AddressList);
    const int row = view_.selection(StageTypeList);
    // Both selections are checked before anything changes, so a refusal here leaves the record,
    // the table and the buttons as they were.
    if (!AddressRecords::isListIndex(index)) {
        screen_.message(text(TxtSelectAddressFirst));
        return;
    }
    if (!validStageType(row)) {
        screen_.message(text(TxtSelectStageType));
        return;
    }
    // Held by reference: the writes here and in the two helpers below go through it to the record.
    AddressRecord& rec = records_[static_cast<std::size_t>(index)];
    rec.stageType = row;
    table_.selectRow(row);
    buttons_.apply(PanelEvent::StageTypeChosen);
    // A custom stage gets its resolution from the dialog, a listed one from the table. If
    // applyListed() refuses, the speed lists are not refilled.
    if (row == StageOthers)
        applyCustom(rec);
    else if (!applyListed(row, rec))
        return;
    refreshSpeedLists();
}

void StagePanel::showRecordRow(const AddressRecord& rec)
{
    if (!validStageType(rec.stageType)) {
        view_.setSelection(StageTypeList, -1);
        return;
    }
    // The table has to be given this address's own base and unit, since the base it holds may come
    // from another address's custom stage.
    if (rec.stageType == StageOthers && rec.custom.stored)
        table_.setBase(StageOthers, rec.custom.baseResolution, rec.custom.unit);
    view_.setSelection(StageTypeList, rec.stageType);
    table_.selectRow(rec.stageType);
}

bool StagePanel::requireStageType()
{
    // The row shown in the list decides, not the one stored in the address's record.
    if (validStageType(view_.selection(StageTypeList))) return true;
    screen_.message(text(TxtChooseResolution));
    return false;
}

void StagePanel::applyCustom(AddressRecord& rec)
{
    CustomStage& dlg = custom_;
    const int microsteps = microstepsOf(panel_.params.microstepCode);
    // The dialog opens on this address's own stage when it has one.
    if (rec.custom.stored) {
        const CustomStageRecord& k = rec.custom;
        dlg.stageKind = k.kind;
        dlg.stepAngle = k.stepAngle;
        dlg.lead = k.lead;
        dlg.gearRatio = k.gearRatio;
        dlg.unit = k.unit;
        dlg.baseResolution = toFloat(k.baseResolution);
        // The stored base is the step at 20 microsteps, and the step shrinks as the microsteps
        // grow: a base of 0.0025 with 40 microsteps gives 0.0025 * 20 / 40 = 0.00125.
        dlg.stepValue = toFloat(k.baseResolution * 20 / microsteps);
    }
    // The custom stage takes the controller's microsteps, 20 while unread.
    dlg.open(microsteps);
    // When the dialog returns false, the record keeps its former custom stage and resolution.
    if (!view_.runDialog(CustomStageDialog)) return;

    const CustomStageValues v = dlg.customStageValues();
    CustomStageRecord& kept = rec.custom;
    kept.stored = true;
    kept.kind = dlg.stageKind;
    kept.stepAngle = dlg.stepAngle;
    kept.lead = dlg.lead;
    kept.gearRatio = dlg.gearRatio;
    kept.unit = v.unit;
    kept.baseResolution = v.baseResolution;
    Panel& p = panel_;
    const std::string shown = fixedText(v.stepValue, 6);
    p.setText(ResolutionEdit, shown);
    p.stepResolution = toFloat(v.stepValue);
    rec.resolution = v.stepValue;
    // The panel's resolution becomes the six decimals the edit shows; the
    // record keeps the unrounded value.
    p.readPanel();
    view_.enable(ResolutionEdit, false);
    // The base and unit go in before unitWord() is asked for the label.
    table_.setBase(StageOthers, v.baseResolution, v.unit);
    p.setText(ResolutionUnitLabel, table_.unitWord());
    screen_.message(shown);
}

bool StagePanel::applyListed(int row, AddressRecord& rec)
{
    Panel& p = panel_;
    // A negative code means no microsteps are known, and the table needs them to work out a
    // resolution.
    if (p.params.microstepCode < 0) {
        screen_.message(text(TxtBadMicrostepsRes));
        return false;
    }
    rec.resolution = table_.resolution(row, p.params.microstepCode);
    p.stepResolution = toFloat(rec.resolution);
    // Formatted from the panel's float rather than from the record's value, so the edit and the
    // message show the number the panel holds.
    const std::string shown = fixedText(p.stepResolution, 10);
    p.setText(ResolutionEdit, shown);

    p.setText(TravelUnitLabel, unitLabel(row));
    p.setText(ResolutionUnitLabel, unitLabel(row));
    view_.enable(ResolutionEdit, false);
    // The index is in range because applyStageType() has already passed the row through
    // validStageType().
    const StageRow& info = stageRows()[static_cast<std::size_t>(row)];
    screen_.message(std::string(info.itemText) + text(resolutionWordId(info.kind)) + shown +
               unitLabel(row));
    return true;
}

void StagePanel::refreshSpeedLists()
{
    StageTypeTable& table = table_;
    // The microstep code must be set before the speeds are recomputed, and both before the option
    // texts are taken.
    table.selectMicrostepCode(workingMicrostepCode);
    table.recomputeSpeeds();
    // Without a stage type no speed in units per second is known: the
    // indices alone.
    const bool chosen = validStageType(view_.selection(StageTypeList));
    const std::vector<std::string> speeds =
        chosen ? table.speedOptionTexts() : numberItems(SpeedTable::kMaxIndex);
    const int count = static_cast<int>(speeds.size());
    Panel& p = panel_;

    // Neither list is part of the panel's refresh: their selections are set here.
    view_.setItems(SpeedList, speeds);
    // Speed indices count from 1 and list rows from 0. With 15 entries an index of 19 is cut to 15
    // and selects row 14; an index of 0 gives -1, no selection.
    if (p.speedIndex > count) p.speedIndex = static_cast<std::uint8_t>(count);
    view_.setSelection(SpeedList, p.speedIndex - 1);
    p.refreshPanel();

    // The key speed is only shown: one beyond the list shows no selection.
    view_.setItems(KeySpeedList, speeds);
    const int index = view_.selection(AddressList);
    // Without a selected address the key speed counts as 0, which selects nothing.
    const int key = index >= 0 && index < AddressRecords::kCount
                        ? records_[static_cast<std::size_t>(index)].keySpeed
                        : 0;
    // Unlike the run speed, the stored value is not cut to fit: a key speed of 3 selects row 2,
    // while 0 or one above the count gives -1.
    view_.setSelection(KeySpeedList, key >= 1 && key <= count ? key - 1 : -1);
    p.refreshPanel();
}

void StagePanel::showFormula()
{
    screen_.message(text(TxtFormula));
}

}  // namespace kvt
