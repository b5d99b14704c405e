#include "panel/stage_panel.h"

#include "panel/stage_ctrl.h"

namespace kvt {

namespace {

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
    c_.view.setItems(StageTypeList, stageItemTexts());
    c_.records.load(c_.profile);
}

void StagePanel::saveRecords()
{
    c_.records.save(c_.profile);
}

void StagePanel::applyStageType()
{
    const int index = c_.view.selection(AddressList);
    const int row = c_.view.selection(StageTypeList);
    if (!AddressRecords::isListIndex(index)) {
        c_.message(text(TxtSelectAddressFirst));
        return;
    }
    if (!validStageType(row)) {
        c_.message(text(TxtSelectStageType));
        return;
    }
    AddressRecord& rec = c_.records[static_cast<std::size_t>(index)];
    rec.stageType = row;
    c_.stageTable.selectRow(row);
    if (row == StageOthers)
        applyCustom(rec);
    else if (!applyListed(row, rec))
        return;
    refreshSpeedLists();
}

void StagePanel::showRecordRow(const AddressRecord& rec)
{
    if (!validStageType(rec.stageType)) {
        c_.view.setSelection(StageTypeList, -1);
        return;
    }
    if (rec.stageType == StageOthers && rec.custom.stored)
        c_.stageTable.setBase(StageOthers, rec.custom.baseResolution, rec.custom.unit);
    c_.view.setSelection(StageTypeList, rec.stageType);
    c_.stageTable.selectRow(rec.stageType);
}

bool StagePanel::requireStageType()
{
    if (validStageType(c_.view.selection(StageTypeList))) return true;
    c_.message(text(TxtChooseResolution));
    return false;
}

void StagePanel::applyCustom(AddressRecord& rec)
{
    CustomStage& dlg = c_.customStage;
    const int microsteps = microstepsOf(c_.panel.params.microstepCode);
    // The dialog opens on this address's own stage when it has one.
    if (rec.custom.stored) {
        const CustomStageRecord& k = rec.custom;
        dlg.stageKind = k.kind;
        dlg.stepAngle = k.stepAngle;
        dlg.lead = k.lead;
        dlg.gearRatio = k.gearRatio;
        dlg.unit = k.unit;
        dlg.baseResolution = toFloat(k.baseResolution);
        dlg.stepValue = toFloat(k.baseResolution * 20 / microsteps);
    }
    // The custom stage takes the controller's microsteps, 20 while unread.
    dlg.open(microsteps);
    if (!c_.view.runDialog(CustomStageDialog)) return;

    const CustomStageValues v = dlg.customStageValues();
    CustomStageRecord& kept = rec.custom;
    kept.stored = true;
    kept.kind = dlg.stageKind;
    kept.stepAngle = dlg.stepAngle;
    kept.lead = dlg.lead;
    kept.gearRatio = dlg.gearRatio;
    kept.unit = v.unit;
    kept.baseResolution = v.baseResolution;
    Panel& p = c_.panel;
    const std::string shown = fixedText(v.stepValue, 6);
    p.setText(ResolutionEdit, shown);
    p.stepResolution = toFloat(v.stepValue);
    rec.resolution = v.stepValue;
    // The panel's resolution becomes the six decimals the edit shows; the
    // record keeps the unrounded value.
    p.readPanel();
    c_.view.enable(ResolutionEdit, false);
    c_.stageTable.setBase(StageOthers, v.baseResolution, v.unit);
    p.setText(ResolutionUnitLabel, c_.stageTable.unitWord());
    c_.message(shown);
}

bool StagePanel::applyListed(int row, AddressRecord& rec)
{
    Panel& p = c_.panel;
    if (p.params.microstepCode < 0) {
        c_.message(text(TxtBadMicrostepsRes));
        return false;
    }
    rec.resolution = c_.stageTable.resolution(row, p.params.microstepCode);
    p.stepResolution = toFloat(rec.resolution);
    const std::string shown = fixedText(p.stepResolution, 10);
    p.setText(ResolutionEdit, shown);

    p.setText(TravelUnitLabel, unitLabel(row));
    p.setText(ResolutionUnitLabel, unitLabel(row));
    c_.view.enable(ResolutionEdit, false);
    const StageRow& info = stageRows()[static_cast<std::size_t>(row)];
    c_.message(std::string(info.itemText) + text(resolutionWordId(info.kind)) + shown +
               unitLabel(row));
    return true;
}

void StagePanel::refreshSpeedLists()
{
    StageTypeTable& table = c_.stageTable;
    table.selectMicrostepCode(workingMicrostepCode);
    table.recomputeSpeeds();
    // Without a stage type no speed in units per second is known: the
    // indices alone.
    const bool chosen = validStageType(c_.view.selection(StageTypeList));
    const std::vector<std::string> speeds =
        chosen ? table.speedOptionTexts() : numberItems(SpeedTable::kMaxIndex);
    const int count = static_cast<int>(speeds.size());
    Panel& p = c_.panel;

    // Neither list is part of the panel's refresh: their selections are set here.
    c_.view.setItems(SpeedList, speeds);
    if (p.speedIndex > count) p.speedIndex = static_cast<std::uint8_t>(count);
    c_.view.setSelection(SpeedList, p.speedIndex - 1);
    p.refreshPanel();

    // The key speed is only shown: one beyond the list shows no selection.
    c_.view.setItems(KeySpeedList, speeds);
    const int index = c_.view.selection(AddressList);
    const int key = index >= 0 && index < AddressRecords::kCount
                        ? c_.records[static_cast<std::size_t>(index)].keySpeed
                        : 0;
    c_.view.setSelection(KeySpeedList, key >= 1 && key <= count ? key - 1 : -1);
    p.refreshPanel();
}

void StagePanel::showFormula()
{
    c_.message(text(TxtFormula));
}

}  // namespace kvt
