// Choosing a stage type for the selected address: resolution, unit labels,
// the confirmation box and the speed lists; the custom stage path.
#include <gtest/gtest.h>

#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// A test puts an address in place with selectAddress, picks a stage row with rig.choose and then
// reads three places: the view for texts, lists and messages, the panel for the working float and
// speed index, and the address record for the stored double.
class ApplyStage : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.start();
        // Tests compare the whole message vector, so whatever start-up reported has to go first.
        rig.view.messages.clear();
    }

    // What a parameter read leaves behind for the address (the read itself
    // is another feature's).
    void selectAddress(int index, MicrostepCode code)
    {
        // The list selection and the panel's index are set as a pair, so that the view and the
        // controller agree on the address.
        rig.view.select(AddressList, index);
        rig.ctrl.panel.addressIndex = index;
        // Two copies of the microstep code are set. This one decides the resolution; the working
        // one below decides the length of the speed lists. They start equal, and a test that needs
        // them to differ overwrites one afterwards.
        rig.ctrl.panel.params.microstepCode = code;
        rig.ctrl.stagePanel.workingMicrostepCode = code;
    }

    // Takes the zero-based list index, not the address: record(0) is the record of address 1.
    AddressRecord& record(int index) { return rig.ctrl.records[static_cast<std::size_t>(index)]; }
    // A reference to the view's live list, so a second choice within one test is seen without
    // fetching it again.
    const std::vector<std::string>& speeds() { return rig.view.items[SpeedList]; }

    Rig rig;
};

// Code 4 means 20 microsteps. The row gives 17 speeds, fewer than the current index of 19, so this
// case also covers the lowering of that index.
TEST_F(ApplyStage, ApertureAtTwentyMicrosteps)
{
    selectAddress(0, 4);
    rig.choose(StageTypeList, StageKvt8820);

    // The text is the float printed with ten decimals: 0.00625f is about 0.00625000009, hence the
    // final 1. The record keeps the double 0.00625 exactly.
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.0062500001");
    EXPECT_EQ(rig.view.texts[TravelUnitLabel], "(mm)");
    EXPECT_EQ(rig.view.texts[ResolutionUnitLabel], "(mm)");
    // The edit is switched off once a row has supplied the value; a choice refused for unread
    // microsteps leaves it on.
    EXPECT_FALSE(rig.view.on(ResolutionEdit));
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"KVT-8820电动光阑分辨率是:0.0062500001(mm)"});
    EXPECT_EQ(record(0).stageType, StageKvt8820);
    EXPECT_EQ(record(0).resolution, 0.00625);
    EXPECT_EQ(rig.ctrl.panel.stepResolution, 0.00625f);
    EXPECT_EQ(rig.ctrl.stageTable.selectedRow(), StageKvt8820);

    ASSERT_EQ(speeds().size(), 17u);
    EXPECT_EQ(speeds().back(), "36.7mm/s");
    // The speed index counts from one and the list selection from zero, so index 17 is selection
    // 16 and the mirror shows 17.
    EXPECT_EQ(rig.ctrl.panel.speedIndex, 17);  // 19 lowered to the list's length
    EXPECT_EQ(rig.view.selection(SpeedList), 16);
    EXPECT_EQ(rig.view.texts[SpeedMirror], "17");
    // Key speed 17 of the record, shown in the display-only list.
    EXPECT_EQ(rig.view.items[KeySpeedList], speeds());
    EXPECT_EQ(rig.view.selection(KeySpeedList), 16);

    // Later refreshes keep the ten-decimal form while the value is the same.
    rig.ctrl.panel.refreshPanel();
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.0062500001");
    ASSERT_TRUE(rig.ctrl.panel.readPanel());
    // The ten-decimal text must parse back to the very same float, or reading the panel would
    // shift the resolution a little and the long form would be lost on the next refresh.
    EXPECT_EQ(rig.ctrl.panel.stepResolution, 0.00625f);
    rig.ctrl.panel.stepResolution = 0.001f;  // another address's value
    rig.ctrl.panel.refreshPanel();
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.001");
}

// Here the list is as long as the current index, 19 entries for index 19, so nothing is lowered
// and the last entry is selected.
TEST_F(ApplyStage, RowZeroAtTwentyKeepsAllNineteenSpeeds)
{
    selectAddress(2, 4);
    rig.choose(StageTypeList, StageKvtA);
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.0010000000");
    ASSERT_EQ(speeds().size(), 19u);
    EXPECT_EQ(speeds().front(), "1.17mm/s");
    EXPECT_EQ(speeds().back(), "23.7mm/s");
    EXPECT_EQ(rig.ctrl.panel.speedIndex, 19);
    EXPECT_EQ(rig.view.selection(SpeedList), 18);
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"KVT-ASeries平移台的分辨率是:0.0010000000(mm)"});
}

// Row zero is 0.001 at 20 microsteps, so code 0, which is 2 microsteps, gives 0.001 × 20 / 2 =
// 0.01. The list shrinks to 15 entries and index 19 comes down to 15.
TEST_F(ApplyStage, RowZeroAtTwoMicrostepsLowersTheSpeedIndex)
{
    selectAddress(0, 0);
    rig.choose(StageTypeList, StageKvtA);
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.0099999998");  // the float, ten decimals
    EXPECT_EQ(record(0).resolution, 0.01);
    EXPECT_EQ(speeds().size(), 15u);
    EXPECT_EQ(rig.ctrl.panel.speedIndex, 15);
    EXPECT_EQ(rig.view.selection(SpeedList), 14);
    EXPECT_EQ(rig.view.texts[SpeedMirror], "15");
}

TEST_F(ApplyStage, RotationStageShowsDegrees)
{
    selectAddress(0, 4);
    rig.choose(StageTypeList, StageKvtF1);
    EXPECT_EQ(rig.view.texts[TravelUnitLabel], "(deg)");
    EXPECT_EQ(rig.view.texts[ResolutionUnitLabel], "(deg)");
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"KVT-F1旋转台的分辨率是:0.0009000000(deg)"});
    // Without this check an empty list would let the loop below pass without testing a single
    // unit.
    ASSERT_FALSE(speeds().empty());
    for (const auto& s : speeds()) EXPECT_EQ(s.substr(s.size() - 5), "deg/s") << s;

    // A translation stage afterwards puts millimetres back.
    rig.choose(StageTypeList, StageKvtC);
    EXPECT_EQ(rig.view.texts[TravelUnitLabel], "(mm)");
    EXPECT_EQ(rig.view.texts[ResolutionUnitLabel], "(mm)");
}

// The value is smaller than the six decimals of the profile can hold: 0.0000026 is written as
// 0.000003. The rounding belongs to the saved text alone; the record holds the full value until
// shutdown.
TEST_F(ApplyStage, LiftStageIsStoredExactlyAndSavedWithSixDecimals)
{
    selectAddress(0, 4);
    rig.choose(StageTypeList, StageKvtG);
    EXPECT_EQ(rig.view.lastMessage(), "KVT-GSeries升降台的分辨率是:0.0000026000(mm)");
    EXPECT_DOUBLE_EQ(record(0).resolution, 0.0000026);
    rig.ctrl.onDestroy();
    EXPECT_EQ(rig.profile.values["KVT-XX"]["KVT0"], "10");
    EXPECT_EQ(rig.profile.values["BJMM"]["BJMM0"], "0.000003");
}

// Key speed 18 would be position 17 in a list whose last position is 16. Unlike the panel's speed
// index, it is not lowered: the list shows no selection and the record keeps its number.
TEST_F(ApplyStage, KeySpeedBeyondTheListShowsNoSelection)
{
    selectAddress(0, 4);
    record(0).keySpeed = 18;
    rig.choose(StageTypeList, StageKvt8820);
    EXPECT_EQ(rig.view.items[KeySpeedList].size(), 17u);
    EXPECT_EQ(rig.view.selection(KeySpeedList), -1);
    EXPECT_EQ(record(0).keySpeed, 18);  // not clamped
}

// The two microstep codes differ here, which shows who uses which: the resolution stays at the
// value for 20, while the list has the 15 entries that row zero gives at 2 microsteps.
TEST_F(ApplyStage, SpeedListsFollowTheParameterDialogsMicrostepCode)
{
    selectAddress(0, 4);
    rig.ctrl.stagePanel.workingMicrostepCode = 0;  // chosen in the dialog, not yet written
    rig.choose(StageTypeList, StageKvtA);
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.0010000000");  // the controller's 20
    EXPECT_EQ(speeds().size(), 15u);                            // the dialog's 2
}

// The address is checked before the type, and both checks come before anything is stored or any
// speed list is filled.
TEST_F(ApplyStage, RefusalsLeaveTheRecordAsItWas)
{
    rig.choose(StageTypeList, StageKvtA);  // no address selected
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请先选择控制器地址！"});
    EXPECT_EQ(record(0).stageType, kNoStageType);

    selectAddress(0, 4);
    rig.view.messages.clear();
    // Row -1 is a list without a selection; with an address now in place, the type check is the
    // one that answers.
    rig.choose(StageTypeList, -1);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请选择电动台类型!"});
    EXPECT_EQ(record(0).stageType, kNoStageType);
    EXPECT_TRUE(rig.view.items[SpeedList].empty());
}

// The order of steps matters: the row goes into the record and the table before the microstep code
// is checked. A code of -1 therefore leaves the new row stored beside the old resolution of 0.001.
TEST_F(ApplyStage, UnreadMicrostepsStoreTheRowButChangeNothingElse)
{
    selectAddress(4, -1);
    // Taken before the choice, so the test compares against whatever start-up put there and not
    // against a fixed text.
    const std::string edit = rig.view.texts[ResolutionEdit];
    rig.choose(StageTypeList, StageKvtD);
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"请选择正确的细分数！细分数影响分辨率。"});
    EXPECT_EQ(record(4).stageType, StageKvtD);
    EXPECT_EQ(rig.ctrl.stageTable.selectedRow(), StageKvtD);
    EXPECT_EQ(record(4).resolution, 0.001);
    EXPECT_EQ(rig.view.texts[ResolutionEdit], edit);
    EXPECT_TRUE(rig.view.on(ResolutionEdit));
    EXPECT_TRUE(rig.view.items[SpeedList].empty());
}

// The text is compared character for character, line breaks included. With a lead of 8, a step
// angle of 0.9 and 20 microsteps the first formula gives 8 × 0.9 ÷ 360 ÷ 20 = 0.001.
TEST_F(ApplyStage, ResolutionLabelShowsTheFormula)
{
    rig.press(ResolutionLabel);
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"平移台分辨率(mm) = 丝杠导程×步距角÷360÷细分数；\r\n\n"
                                       "旋转台分辨率(deg) = 步距角÷细分数÷传动比。"});
}

// ---- "Others": the custom stage dialog on its own view.

class ApplyOthers : public ApplyStage {
protected:
    // The base set-up runs first because it starts the rig. The dialog then gets a view of its
    // own, which keeps its edits and lists apart from those of the main window.
    void SetUp() override
    {
        ApplyStage::SetUp();
        rig.ctrl.customStage.setView(&dialog);
    }
    CustomStage& custom() { return rig.ctrl.customStage; }
    FakeView dialog;
};

// For this row an unread code is no refusal: the dialog opens with 20 microsteps, and its start
// value of 0.001 is worked out for that number.
TEST_F(ApplyOthers, UnreadMicrostepsOpenTheDialogWithTwenty)
{
    selectAddress(0, -1);
    bool opened = false;
    // The function plays the modal dialog. It runs while rig.choose is still in progress, and its
    // result tells the caller whether the stage was confirmed. The flag proves that it ran at all.
    rig.view.dialogs[CustomStageDialog] = [&] {
        opened = true;
        EXPECT_EQ(dialog.texts[CustomMicrostepsEdit], "20");
        EXPECT_EQ(dialog.texts[CustomStepValueEdit], "0.001");
        return false;
    };
    rig.choose(StageTypeList, StageOthers);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(rig.view.messages.empty());
}

// A typed value ends up in two precisions. The edit and the panel's float use the six-decimal
// 0.000313, while the record keeps the 0.0003125 that was typed.
TEST_F(ApplyOthers, ConfirmedValueIsShownWithSixDecimals)
{
    selectAddress(1, 3);
    rig.ctrl.panel.speedIndex = 19;
    rig.view.dialogs[CustomStageDialog] = [&] {
        EXPECT_EQ(dialog.texts[CustomMicrostepsEdit], "16");
        dialog.select(CustomKindList, CustomStage::Other);
        // Selecting in the fake list only changes its state; the command tells the dialog logic
        // about it, as a real list's notification would.
        custom().onCommand(CustomKindList);
        dialog.type(CustomStepValueEdit, "0.0003125");
        dialog.type(CustomUnitEdit, "deg");
        custom().onCommand(IdOk);
        // Returning the closed flag instead of plain true ties the confirmation to IdOk having
        // really closed the dialog.
        return dialog.closed;
    };
    rig.choose(StageTypeList, StageOthers);

    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.000313");
    EXPECT_EQ(rig.ctrl.panel.stepResolution, 0.000313f);
    EXPECT_EQ(record(1).resolution, 0.0003125);
    EXPECT_EQ(record(1).stageType, StageOthers);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"0.000313"});
    EXPECT_FALSE(rig.view.on(ResolutionEdit));
    // The typed unit appears here without brackets, and the travel label does not take it over.
    EXPECT_EQ(rig.view.texts[ResolutionUnitLabel], "deg");
    EXPECT_NE(rig.view.texts[TravelUnitLabel], "deg");
    // The typed value at 16 microsteps is the base at 20 times 16/20.
    EXPECT_FLOAT_EQ(static_cast<float>(rig.ctrl.stageTable.row(StageOthers).baseResolution),
                    0.00025f);
    EXPECT_EQ(rig.ctrl.stageTable.unitWord(), "deg");
    ASSERT_FALSE(speeds().empty());
    EXPECT_EQ(speeds().front().substr(speeds().front().size() - 5), "deg/s");

    rig.ctrl.panel.refreshPanel();
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.000313");
}

// No kind is selected, so the dialog is used as it opens, for a translation stage: 5 × 1.8 ÷ 360 ÷
// 16 = 0.0015625, shown as 0.001563. The base is kept for 20 microsteps: 0.0015625 × 16 / 20 =
// 0.00125.
TEST_F(ApplyOthers, ConfirmedTranslationStageSetsTheBaseOfOthers)
{
    selectAddress(0, 3);  // 16 microsteps
    rig.view.dialogs[CustomStageDialog] = [&] {
        dialog.type(CustomLeadEdit, "5");
        custom().onCommand(CustomLeadEdit);
        dialog.type(CustomStepAngleEdit, "1.8");
        custom().onCommand(CustomStepAngleEdit);
        custom().onCommand(IdOk);
        return dialog.closed;
    };
    rig.choose(StageTypeList, StageOthers);
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.001563");
    EXPECT_EQ(rig.view.texts[ResolutionUnitLabel], "mm");
    EXPECT_EQ(rig.ctrl.stageTable.row(StageOthers).baseResolution, 0.00125);
    EXPECT_EQ(record(0).resolution, 0.0015625);
    // The speed list works at the dialog's 16 microsteps from that base.
    EXPECT_EQ(speeds().front(), "1.83mm/s");
}

// The row is stored before the dialog opens, so after a cancel the record names Others but still
// holds the resolution of the F2 stage, and the panel still shows that value and its degrees.
TEST_F(ApplyOthers, CancelChangesNothingButTheSpeedLists)
{
    selectAddress(0, 4);
    rig.choose(StageTypeList, StageKvtF2);
    rig.view.messages.clear();
    rig.view.dialogs[CustomStageDialog] = [&] {
        dialog.select(CustomKindList, CustomStage::Rotation);
        custom().onCommand(CustomKindList);
        custom().onCommand(IdCancel);
        return false;
    };
    rig.choose(StageTypeList, StageOthers);
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.0006666666");
    EXPECT_EQ(rig.view.texts[ResolutionUnitLabel], "(deg)");
    EXPECT_EQ(record(0).stageType, StageOthers);
    EXPECT_EQ(record(0).resolution, 0.0006666666);
    // Row 12 (still mm, base 0.001) at 20 microsteps.
    EXPECT_EQ(speeds().back(), "23.7mm/s");
}

// ---- The custom stage across a restart, on the simulated bus.

class OthersAcrossRestart : public ::testing::Test {
protected:
    // A session on @1 (a 7310 at 20 microsteps): select, let the read finish.
    struct Session {
        SimRig rig{std::vector<sim::ControllerSpec>{{1, 7310}}};
        FakeView dialog;
        explicit Session(const FakeProfile& profile)
        {
            // The profile has to be in place before connecting, since the records of the session
            // are to come from it.
            rig.profile = profile;
            rig.ctrl.customStage.setView(&dialog);
            rig.connect();
            // Choosing the address starts the parameter read, and advancing the simulated time
            // lets it finish; only then is the microstep code known.
            rig.choose(AddressList, 0);
            rig.advance(300);
            rig.view.messages.clear();
        }
        // "Others" confirmed as a rotation stage: 0.9 deg ÷ 5 ÷ 20 = 0.009 deg.
        void confirmRotation()
        {
            CustomStage& logic = rig.ctrl.customStage;
            rig.view.dialogs[CustomStageDialog] = [&] {
                dialog.select(CustomKindList, CustomStage::Rotation);
                logic.onCommand(CustomKindList);
                dialog.type(CustomGearRatioEdit, "5");
                logic.onCommand(CustomGearRatioEdit);
                logic.onCommand(IdOk);
                return dialog.closed;
            };
            rig.choose(StageTypeList, StageOthers);
        }
        AddressRecord& record() { return rig.ctrl.records.ofAddress(1); }
    };
};

// The first session confirms a stage and shuts down, and the second starts from a copy of its
// profile. The inner scope ends the first session before the second begins.
TEST_F(OthersAcrossRestart, TheCustomStageComesBackForItsAddress)
{
    FakeProfile stored;
    {
        Session first(stored);
        first.confirmRotation();
        ASSERT_EQ(first.rig.view.texts[ResolutionEdit], "0.009000");
        // The shutdown writes the records, so the profile must be copied after it.
        first.rig.ctrl.onDestroy();
        stored = first.rig.profile;
    }
    const auto& section = stored.values["Others0"];
    EXPECT_EQ(section.at("Kind"), "1");
    EXPECT_EQ(section.at("StepAngle"), "0.9");
    EXPECT_EQ(section.at("Lead"), "8");
    EXPECT_EQ(section.at("GearRatio"), "5");
    EXPECT_EQ(section.at("Unit"), "deg");
    // The base is stored for 20 microsteps. The controller runs at 20, so it equals the resolution
    // shown. The lead of 8 is saved too, although a rotation stage does not use it.
    EXPECT_EQ(section.at("BaseResolution"), "0.009");
    EXPECT_EQ(stored.values["KVT-XX"]["KVT0"], "12");
    EXPECT_EQ(stored.values.count("Others1"), 0u);

    Session second(stored);
    // No stage type is chosen in this session: selecting the address alone brings back the row,
    // the resolution, both unit labels and the speeds.
    EXPECT_EQ(second.rig.view.selection(StageTypeList), StageOthers);
    EXPECT_EQ(second.record().resolution, 0.009);
    EXPECT_EQ(second.rig.ctrl.panel.stepResolution, 0.009f);
    EXPECT_EQ(second.rig.view.texts[ResolutionUnitLabel], "(deg)");
    EXPECT_EQ(second.rig.view.texts[TravelUnitLabel], "(deg)");
    EXPECT_EQ(second.rig.view.items[SpeedList].front(), "10.57deg/s");
    // 9 deg at 0.009 deg per pulse.
    second.rig.type(TravelEdit, "9");
    second.rig.press(JogButton);
    second.rig.advance(5000);
    EXPECT_NEAR(second.rig.position(1), 2000, 1);

    // The dialog opens on this address's own stage.
    bool opened = false;
    second.rig.view.dialogs[CustomStageDialog] = [&] {
        opened = true;
        EXPECT_EQ(second.dialog.selection(CustomKindList), CustomStage::Rotation);
        EXPECT_EQ(second.dialog.texts[CustomGearRatioEdit], "5");
        EXPECT_EQ(second.dialog.texts[CustomStepValueEdit], "0.009");
        return false;
    };
    second.rig.choose(StageTypeList, StageOthers);
    EXPECT_TRUE(opened);
}

// A typed stage needs no mechanics: kind, unit and base are enough. At 20 microsteps the base of
// 0.016 is the resolution itself.
TEST_F(OthersAcrossRestart, ATypedStageComesBackFromItsSection)
{
    FakeProfile stored;
    stored.values["KVT-XX"]["KVT0"] = "12";
    stored.values["Others0"] = {{"Kind", "2"}, {"Unit", "um"}, {"BaseResolution", "0.016"}};
    Session s(stored);
    EXPECT_EQ(s.record().resolution, 0.016);
    EXPECT_EQ(s.rig.view.texts[ResolutionUnitLabel], "(um)");
}

// Each case also stores 0.009000 as the plain resolution, yet 0.001 is expected: once the address
// is read, the value comes from the base of row 12.
TEST_F(OthersAcrossRestart, OlderProfilesAndBrokenSectionsLoadAsBefore)
{
    const std::map<std::string, std::string> broken[] = {
        {},  // an older profile: no section at all
        {{"Kind", "7"}, {"BaseResolution", "0.009"}},
        {{"Kind", "1"}, {"BaseResolution", "abc"}},
        {{"Kind", "1"}, {"BaseResolution", "-0.009"}},
    };
    for (const auto& section : broken) {
        SCOPED_TRACE(section.size());
        FakeProfile stored;
        stored.values["KVT-XX"]["KVT0"] = "12";
        stored.values["BJMM"]["BJMM0"] = "0.009000";
        // An empty entry leaves the section out altogether, which is not the same as storing a
        // section without keys.
        if (!section.empty()) stored.values["Others0"] = section;
        Session s(stored);
        // Row 12 at its start-up base, as an older version showed it.
        EXPECT_EQ(s.rig.view.selection(StageTypeList), StageOthers);
        EXPECT_EQ(s.record().resolution, 0.001);
        EXPECT_FALSE(s.record().custom.stored);
    }
}

}  // namespace
}  // namespace kvt::test
