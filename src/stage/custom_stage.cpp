#include "stage/custom_stage.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/numbers.h"
#include "base/texts.h"
#include "stage/stage_types.h"

namespace kvt {

namespace {

// 1/360 and 0.05 as the float constants the formulas always used.
constexpr float kPerDegree = 1.0f / 360.0f;
constexpr float kTwentieth = 0.05f;

bool readFloat(const std::string& text, float& out)
{
    double v = 0;
    if (!parseDouble(text, v) || std::fabs(v) > FLT_MAX) return false;
    out = static_cast<float>(v);
    return true;
}

// The double of the shortest decimal that reads back as the float.
double decimalOf(float v)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}

bool usable(float v)
{
    return std::isfinite(v) && v > 0;
}

// The panel takes the step value back from its six-decimal text.
bool showsAsPositive(float v)
{
    double shown = 0;
    return usable(v) && parseDouble(fixedText(v, 6), shown) && shown > 0;
}

}  // namespace

long double CustomStage::translationX() const
{
    return static_cast<long double>(stepAngle) * lead * kPerDegree;
}

long double CustomStage::rotationX() const
{
    // A zero ratio has no finite step; OK refuses it.
    if (gearRatio == 0) return std::numeric_limits<long double>::infinity();
    return static_cast<long double>(stepAngle) / gearRatio;
}

void CustomStage::recompute(int kind)
{
    if (microsteps <= 0) return;
    if (kind == Translation) stepValue = toFloat(translationX() / microsteps);
    if (kind == Rotation) stepValue = toFloat(rotationX() / microsteps);
}

int CustomStage::listedKind()
{
    return view_ ? view_->selection(CustomKindList) : stageKind;
}

void CustomStage::takeFields()
{
    if (!view_) return;
    readFloat(view_->text(CustomLeadEdit), lead);
    readFloat(view_->text(CustomStepAngleEdit), stepAngle);
    readFloat(view_->text(CustomGearRatioEdit), gearRatio);
    readFloat(view_->text(CustomStepValueEdit), stepValue);
    unit = view_->text(CustomUnitEdit);
}

bool CustomStage::takeFieldsChecked(int kind)
{
    if (!view_) return true;
    struct Field {
        int ctl;
        float* value;
    };
    const Field fields[] = {{CustomLeadEdit, &lead},
                            {CustomStepAngleEdit, &stepAngle},
                            {CustomGearRatioEdit, &gearRatio},
                            {CustomStepValueEdit, &stepValue}};
    for (const Field& f : fields) {
        // A computed step value may read "inf"; only a typed one must be a number.
        if (f.ctl == CustomStepValueEdit && kind != Other) {
            readFloat(view_->text(f.ctl), *f.value);
            continue;
        }
        if (!readFloat(view_->text(f.ctl), *f.value)) {
            view_->message(text(TxtNotNumber));
            view_->setFocus(f.ctl);
            return false;
        }
    }
    unit = view_->text(CustomUnitEdit);
    return true;
}

void CustomStage::showFields(int typing)
{
    if (!view_) return;
    // The edit being typed into keeps the operator's text ("8." on the way to
    // "8.5", or empty before a new number); the others show their values.
    auto show = [this, typing](int ctl, float v) {
        float shown = 0;
        if (ctl == typing || (readFloat(view_->text(ctl), shown) && shown == v)) return;
        view_->setText(ctl, formatFloat(v));
    };
    show(CustomLeadEdit, lead);
    show(CustomStepAngleEdit, stepAngle);
    if (view_->text(CustomMicrostepsEdit) != std::to_string(microsteps))
        view_->setText(CustomMicrostepsEdit, std::to_string(microsteps));
    show(CustomGearRatioEdit, gearRatio);
    show(CustomStepValueEdit, stepValue);
    if (view_->text(CustomUnitEdit) != unit) view_->setText(CustomUnitEdit, unit);
}

void CustomStage::setControlsFor(int kind)
{
    if (!view_) return;
    view_->enable(CustomStepAngleEdit, kind == Translation || kind == Rotation);
    view_->enable(CustomLeadEdit, kind == Translation);
    view_->enable(CustomGearRatioEdit, kind == Rotation);
    view_->setText(CustomStepValueLabel, kind == Rotation ? kStepAngleLabel : kStepDistanceLabel);
    if (kind == Translation) view_->setText(CustomFormulaLabel, kTranslationFormula);
    if (kind == Rotation) view_->setText(CustomFormulaLabel, kRotationFormula);
}

void CustomStage::setUnitFor(int kind)
{
    if (kind == Translation) unit = "mm";
    if (kind == Rotation) unit = "deg";
}

void CustomStage::open(int microstepCount)
{
    microsteps = microstepCount;
    if (!view_) return;
    showFields();
    view_->setItems(CustomKindList,
                    {kCustomKindTranslation, kCustomKindRotation, kCustomKindOther});
    view_->setSelection(CustomKindList, stageKind);
    view_->enable(CustomMicrostepsEdit, false);
    setControlsFor(stageKind);
    // No formula belongs to a typed value.
    if (stageKind == Other) view_->setText(CustomFormulaLabel, "");
    recompute(stageKind);
    // Only the rotation stage sets its unit here: a unit typed for "other"
    // stays beside the translation formula until the kind list changes.
    if (stageKind == Rotation) unit = "deg";
    showFields();
}

void CustomStage::onKindChanged()
{
    takeFields();
    const int kind = listedKind();
    if (kind < Translation || kind > Other) return;
    setControlsFor(kind);
    recompute(kind);
    setUnitFor(kind);
    showFields();
}

void CustomStage::onStepAngleChanged()
{
    takeFields();
    recompute(listedKind());
    showFields(CustomStepAngleEdit);
}

void CustomStage::onLeadChanged()
{
    takeFields();
    recompute(Translation);
    showFields(CustomLeadEdit);
}

void CustomStage::onGearRatioChanged()
{
    takeFields();
    recompute(Rotation);
    showFields(CustomGearRatioEdit);
}

bool CustomStage::ok()
{
    int kind = listedKind();
    if (kind < Translation || kind > Other) kind = stageKind;
    if (!takeFieldsChecked(kind)) return false;
    float step = stepValue;
    float base = baseResolution;
    if (kind != Other && microsteps > 0) {
        const long double x = kind == Translation ? translationX() : rotationX();
        step = toFloat(x / microsteps);
        base = toFloat(x * kTwentieth);
    } else if (kind == Other && microsteps > 0) {
        // The typed value holds at the controller's microsteps; the row needs
        // it at 20, or every later recomputation would use a stale base.
        base = toFloat(static_cast<long double>(step) * microsteps * kTwentieth);
    }
    // Every travel is divided by the step value: zero, negative, infinite or
    // too small for six decimals never leaves the dialog.
    if (!showsAsPositive(step) || !usable(base)) {
        stepValue = step;
        showFields();
        if (view_) view_->message(kCustomStepInvalid);
        return false;
    }
    stageKind = kind;
    stepValue = step;
    baseResolution = base;
    showFields();
    if (view_) view_->close(true);
    return true;
}

CustomStageValues CustomStage::customStageValues() const
{
    return {decimalOf(stepValue), decimalOf(baseResolution), unit};
}

void CustomStage::cancel()
{
    if (view_) view_->close(false);
}

void CustomStage::onCommand(int ctl)
{
    switch (ctl) {
        case CustomKindList:
            onKindChanged();
            break;
        case CustomStepAngleEdit:
            onStepAngleChanged();
            break;
        case CustomLeadEdit:
            onLeadChanged();
            break;
        case CustomGearRatioEdit:
            onGearRatioChanged();
            break;
        case CustomStepValueEdit:
        case CustomUnitEdit:
            // Typed values are taken as they come, so that they stay for the
            // next opening even when the dialog is cancelled.
            takeFields();
            break;
        case IdOk:
            ok();
            break;
        case IdCancel:
            cancel();
            break;
        default:
            break;
    }
}

}  // namespace kvt
