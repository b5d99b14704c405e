// The custom stage dialog on a fake view: formulas, controls per kind, what
// it keeps between openings, and the values OK refuses.
#include <gtest/gtest.h>

#include "panel/panel.h"
#include "base/texts.h"
#include "rig/fake_view.h"
#include "stage/custom_stage.h"

namespace kvt::test {
namespace {

// Drives the custom stage dialog through a fake view, changing a control first and then sending
// its command, as an operator's input would. The dialog works out the step value from the fields
// of the chosen kind, and OK stores the step value, the kind and a base resolution, which is the
// step value converted to 20 microsteps. One dialog object lives through a test, so reopening it
// shows what was kept. Values are compared as formatted text, which spares the tests exact float
// comparisons.
class CustomStageLogic : public ::testing::Test {
protected:
    void SetUp() override { dlg.setView(&view); }

    void chooseKind(int kind)
    {
        view.select(CustomKindList, kind);
        dlg.onCommand(CustomKindList);
    }
    void typeInto(int ctl, const std::string& t)
    {
        view.type(ctl, t);
        dlg.onCommand(ctl);
    }
    // Opening as the main window does it, then OK; true when it closed.
    bool confirm()
    {
        // Cleared first, so that the result speaks of this OK and not of an earlier one.
        view.closed = false;
        dlg.onCommand(IdOk);
        return view.closed;
    }
    std::string shown(float v) { return formatFloat(v); }

    CustomStage dlg;
    FakeView view;
};

TEST_F(CustomStageLogic, StartValuesAtTwentyMicrosteps)
{
    dlg.open(20);
    EXPECT_EQ(view.items[CustomKindList], (std::vector<std::string>{"平移台", "转台", "其他"}));
    EXPECT_EQ(view.selection(CustomKindList), 0);
    EXPECT_EQ(view.texts[CustomLeadEdit], "8");
    EXPECT_EQ(view.texts[CustomStepAngleEdit], "0.9");
    EXPECT_EQ(view.texts[CustomGearRatioEdit], "10");
    EXPECT_EQ(view.texts[CustomMicrostepsEdit], "20");
    EXPECT_FALSE(view.on(CustomMicrostepsEdit));
    // 8 × 0.9 ÷ 360 ÷ 20 = 0.001. The gear ratio plays no part for a translation stage.
    EXPECT_EQ(view.texts[CustomStepValueEdit], "0.001");
    EXPECT_EQ(view.texts[CustomUnitEdit], "mm");
    ASSERT_TRUE(confirm());
    EXPECT_EQ(shown(dlg.stepValue), "0.001");
    EXPECT_EQ(shown(dlg.baseResolution), "0.001");
    EXPECT_EQ(dlg.unit, "mm");

    dlg.open(20);
    chooseKind(CustomStage::Rotation);
    // 0.9 ÷ (20 × 10) = 0.0045. Here the gear ratio counts and the lead does not.
    EXPECT_EQ(view.texts[CustomStepValueEdit], "0.0045");
    EXPECT_EQ(view.texts[CustomUnitEdit], "deg");
    ASSERT_TRUE(confirm());
    EXPECT_EQ(dlg.stageKind, CustomStage::Rotation);
    EXPECT_EQ(shown(dlg.stepValue), "0.0045");
    EXPECT_EQ(shown(dlg.baseResolution), "0.0045");
    EXPECT_EQ(dlg.unit, "deg");
}

TEST_F(CustomStageLogic, StepValueFollowsTheTyping)
{
    dlg.open(16);
    typeInto(CustomLeadEdit, "5");
    // 5 × 0.9 ÷ 360 ÷ 16 = 0.00078125; doubling the angle to 1.8 doubles it to 0.0015625.
    EXPECT_EQ(view.texts[CustomStepValueEdit], "0.00078125");
    typeInto(CustomStepAngleEdit, "1.8");
    EXPECT_EQ(view.texts[CustomStepValueEdit], "0.0015625");
    ASSERT_TRUE(confirm());
    EXPECT_EQ(shown(dlg.stepValue), "0.0015625");
    // The base is the step value × 16 ÷ 20, so 0.0015625 becomes 0.00125.
    EXPECT_EQ(shown(dlg.baseResolution), "0.00125");

    // Part-typed numbers are left as typed; the value follows what reads.
    typeInto(CustomStepAngleEdit, "0.");
    // The field must not be rewritten while typing: turning "0." into "0" would keep the operator
    // from going on to "0.9".
    EXPECT_EQ(view.texts[CustomStepAngleEdit], "0.");
    typeInto(CustomStepAngleEdit, "");
    EXPECT_EQ(view.texts[CustomStepAngleEdit], "");
    EXPECT_EQ(shown(dlg.stepAngle), "0");  // "0." was taken; the empty text is not
    typeInto(CustomStepAngleEdit, "3.6");
    // 5 × 3.6 ÷ 360 ÷ 16 = 0.003125, so the value recovers once the angle reads as a number again.
    EXPECT_EQ(view.texts[CustomStepValueEdit], "0.003125");
}

TEST_F(CustomStageLogic, ControlsPerKind)
{
    const struct {
        int kind;
        bool angle, lead, ratio;
        const char* label;
        const char* formula;
        const char* unit;
    } rows[] = {
        {CustomStage::Translation, true, true, false, "单步位移",
         "单步位移=丝杠导程×步距角÷360÷驱动器细分数", "mm"},
        {CustomStage::Rotation, true, false, true, "单步转角",
         "单步转角=步距角/(驱动器细分数×传动比)", "deg"},
        // The kind before it was rotation: formula and unit stay.
        {CustomStage::Other, false, false, false, "单步位移",
         "单步转角=步距角/(驱动器细分数×传动比)", "deg"},
    };
    // Opened once for all rows, so their order matters: the last row depends on rotation having
    // been chosen just before it.
    dlg.open(20);
    for (const auto& r : rows) {
        chooseKind(r.kind);
        EXPECT_EQ(view.on(CustomStepAngleEdit), r.angle) << r.kind;
        EXPECT_EQ(view.on(CustomLeadEdit), r.lead) << r.kind;
        EXPECT_EQ(view.on(CustomGearRatioEdit), r.ratio) << r.kind;
        EXPECT_EQ(view.texts[CustomStepValueLabel], r.label) << r.kind;
        EXPECT_EQ(view.texts[CustomFormulaLabel], r.formula) << r.kind;
        EXPECT_EQ(view.texts[CustomUnitEdit], r.unit) << r.kind;
    }
    EXPECT_EQ(view.texts[CustomStepValueEdit], "0.0045");  // "other" keeps the last value
}

TEST_F(CustomStageLogic, ReopeningShowsTheStoredKindWithTheLastUnit)
{
    dlg.open(20);
    ASSERT_TRUE(confirm());  // translation stage confirmed
    dlg.open(20);
    chooseKind(CustomStage::Other);
    typeInto(CustomUnitEdit, "um");
    // Cancel drops the chosen kind, but the unit typed before it stays, as the next opening shows.
    dlg.onCommand(IdCancel);
    EXPECT_EQ(dlg.stageKind, CustomStage::Translation);

    dlg.open(20);
    EXPECT_EQ(view.selection(CustomKindList), CustomStage::Translation);
    EXPECT_EQ(view.texts[CustomUnitEdit], "um");
    EXPECT_EQ(view.texts[CustomFormulaLabel], "单步位移=丝杠导程×步距角÷360÷驱动器细分数");
    // Choosing a kind writes its own unit, even when that kind is already selected; opening the
    // dialog does not.
    chooseKind(CustomStage::Translation);
    EXPECT_EQ(view.texts[CustomUnitEdit], "mm");
}

TEST_F(CustomStageLogic, OpeningOnOtherShowsNoFormulaAndKeepsTheTypedValue)
{
    dlg.open(16);
    chooseKind(CustomStage::Other);
    // Typed without sending the field's command, so the values must be read from the fields when
    // OK is pressed.
    view.type(CustomStepValueEdit, "0.02");
    view.type(CustomUnitEdit, "um");
    ASSERT_TRUE(confirm());
    EXPECT_EQ(shown(dlg.stepValue), "0.02");
    // The typed value is at 16 microsteps; the base is the value at 20.
    EXPECT_EQ(shown(dlg.baseResolution), "0.016");
    EXPECT_EQ(dlg.unit, "um");

    dlg.open(64);
    EXPECT_EQ(view.selection(CustomKindList), CustomStage::Other);
    // No other kind was chosen in this opening, so there is no earlier formula to leave standing.
    EXPECT_EQ(view.texts[CustomFormulaLabel], "");
    // The typed value is shown as it was, not converted from 16 to 64 microsteps.
    EXPECT_EQ(view.texts[CustomStepValueEdit], "0.02");
    EXPECT_EQ(view.texts[CustomMicrostepsEdit], "64");
}

TEST_F(CustomStageLogic, UnusableValuesNeverLeaveTheDialog)
{
    dlg.open(20);
    chooseKind(CustomStage::Rotation);
    typeInto(CustomGearRatioEdit, "0");
    // The divisor 20 × 0 is zero, which gives infinity in floating point. It may be shown, but OK
    // refuses it.
    EXPECT_EQ(view.texts[CustomStepValueEdit], "inf");
    EXPECT_FALSE(confirm());
    EXPECT_EQ(view.lastMessage(), kCustomStepInvalid);
    EXPECT_EQ(dlg.stageKind, CustomStage::Translation);  // not stored

    // Zero, a negative value, and one that is positive but too small: 0.0000001 is refused, while
    // 0.000001 is accepted further down.
    const char* typed[] = {"0", "-0.001", "0.0000001"};
    chooseKind(CustomStage::Other);
    for (const char* t : typed) {
        view.messages.clear();
        view.type(CustomStepValueEdit, t);
        EXPECT_FALSE(confirm()) << t;
        EXPECT_EQ(view.messages, std::vector<std::string>{kCustomStepInvalid}) << t;
    }

    view.messages.clear();
    view.type(CustomStepValueEdit, "abc");
    EXPECT_FALSE(confirm());
    // Text that is no number gets a message of its own, and the focus goes to the field to be
    // corrected.
    EXPECT_EQ(view.messages, std::vector<std::string>{"请键入一个数。"});
    EXPECT_EQ(view.focus, CustomStepValueEdit);

    view.type(CustomStepValueEdit, "0.000001");
    EXPECT_TRUE(confirm());
    EXPECT_EQ(dlg.stageKind, CustomStage::Other);
}

TEST_F(CustomStageLogic, HugeTypedValuesGiveNoFault)
{
    dlg.open(2);
    typeInto(CustomLeadEdit, "3e38");
    typeInto(CustomStepAngleEdit, "3e38");
    // Each number fits in a float, whose largest value is about 3.4e38, but their product does not
    // and becomes infinity.
    EXPECT_EQ(view.texts[CustomStepValueEdit], "inf");
    EXPECT_FALSE(confirm());
    typeInto(CustomLeadEdit, "1e39");  // beyond a float: not taken
    EXPECT_EQ(view.texts[CustomLeadEdit], "1e39");
    EXPECT_FALSE(confirm());
    // The message asks for a number although the step value is unusable too, so an unreadable
    // field is reported first.
    EXPECT_EQ(view.lastMessage(), "请键入一个数。");
}

}  // namespace
}  // namespace kvt::test
