#pragma once
// The custom stage dialog (146): derives the distance or angle of one motor
// pulse from the mechanics of a stage that is not in the list, or takes it as
// typed. The dialog object lives as long as the main window and keeps its
// values between openings; it talks to its own view.
#include <string>

#include "base/view.h"

namespace kvt {

// What a confirmed dialog hands to the main window. The numbers are the
// decimals the dialog shows (0.0003125, not the float's 0.000312499987).
struct CustomStageValues {
    double stepValue = 0;
    double baseResolution = 0;
    std::string unit;
};

class CustomStage {
public:
    enum Kind : int { Translation = 0, Rotation = 1, Other = 2 };

    // Fields, in exchange order.
    int stageKind = Translation;
    float lead = 8.0f;       // mm
    float stepAngle = 0.9f;  // degrees
    int microsteps = 20;     // set by the caller before each opening
    float gearRatio = 10.0f;
    float stepValue = 0.01f;
    std::string unit = "mm";
    // Resolution at 20 microsteps; "Others" starts from this until a stage
    // has been confirmed. A typed step value gives it too (value × microsteps ÷ 20).
    float baseResolution = 0.001f;

    // The dialog's view; without one the dialog shows nothing.
    void setView(View* v) { view_ = v; }

    // Opening with the controller's microsteps (called before the dialog shows).
    void open(int microstepCount);
    // Events of the dialog: list 1101, every edit's text change, OK and Cancel.
    void onCommand(int ctl);
    CustomStageValues customStageValues() const;

    void onKindChanged();
    void onStepAngleChanged();
    void onLeadChanged();
    void onGearRatioChanged();
    // Closes the dialog with OK and returns true, unless a field is not a
    // number or the step value is unusable: the message shows and it stays open.
    bool ok();
    void cancel();

private:
    long double translationX() const;
    long double rotationX() const;
    void recompute(int kind);
    int listedKind();
    // Typing in progress: a text that is not a number keeps the field's value.
    void takeFields();
    // OK: every field the kind uses must read, else its message and the
    // focus go there.
    bool takeFieldsChecked(int kind);
    // typing: the edit whose change is being handled, 0 for none.
    void showFields(int typing = 0);
    void setControlsFor(int kind);
    void setUnitFor(int kind);

    View* view_ = nullptr;
};

}  // namespace kvt
