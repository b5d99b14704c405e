// The main panel as data: ReadPanel's checks and messages, RefreshPanel's
// display forms, and the switching of the action buttons.
#include <gtest/gtest.h>

#include "rig/rig.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

struct PanelFields : ::testing::Test {
    Rig rig;
    void SetUp() override { rig.start(); }
    Panel& panel() { return rig.ctrl.panel; }
};

TEST_F(PanelFields, StartWithTheirInitialValues)
{
    Panel& p = panel();
    EXPECT_EQ(p.direction, 0);
    EXPECT_EQ(p.speedIndex, 19);
    EXPECT_EQ(p.travel, 10.0);
    EXPECT_EQ(p.cycles, 1);
    EXPECT_EQ(p.doneCount, 0);
    EXPECT_EQ(p.totalCount, 0);
    EXPECT_EQ(p.params.startSpeed, 0);
    EXPECT_EQ(p.params.stepFactor, 0);
    EXPECT_EQ(p.params.deviceAddressCode, -1);
    EXPECT_EQ(p.params.controllerFlags, 0);
    EXPECT_EQ(p.params.microstepCode, -1);
    EXPECT_EQ(p.params.keySpeed, 0);
    EXPECT_EQ(p.stepResolution, 0.0f);
    EXPECT_EQ(p.addressIndex, -1);
    EXPECT_EQ(p.delay, 0);
    EXPECT_EQ(p.positionField, 0.0);
    EXPECT_EQ(p.modelText, "");
    EXPECT_EQ(p.selectedAddress, 1);
    // What the refresh of start-up put into the controls.
    EXPECT_EQ(rig.view.texts[TravelEdit], "10");
    EXPECT_EQ(rig.view.texts[CyclesEdit], "1");
    EXPECT_EQ(rig.view.texts[DelayEdit], "0");
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0");
    EXPECT_EQ(rig.view.texts[SpeedMirror], "19");
    EXPECT_EQ(rig.view.selections[AddressList], -1);
    EXPECT_EQ(rig.view.selections[MicrostepList], -1);
    EXPECT_EQ(rig.view.selections[DeviceAddressList], -1);
}

TEST_F(PanelFields, ReadTakesEveryOperatorFieldInOrder)
{
    rig.type(TravelEdit, " 2.5 ");
    rig.type(CyclesEdit, "3");
    rig.type(ResolutionEdit, "0.002");
    rig.view.select(AddressList, 4);
    rig.type(DelayEdit, "16777215");
    ASSERT_TRUE(panel().readPanel());
    EXPECT_EQ(panel().travel, 2.5);
    EXPECT_EQ(panel().cycles, 3);
    EXPECT_EQ(panel().stepResolution, 0.002f);
    EXPECT_EQ(panel().addressIndex, 4);
    EXPECT_EQ(panel().delay, 16777215);
    EXPECT_TRUE(rig.view.messages.empty());
}

TEST_F(PanelFields, ZeroCyclesStopsTheReadThere)
{
    rig.type(TravelEdit, "25");
    rig.type(CyclesEdit, "0");
    rig.type(DelayEdit, "500");
    rig.view.select(AddressList, 2);
    EXPECT_FALSE(panel().readPanel());
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"“请填入一个在1和10000之间的整数。”"});
    EXPECT_EQ(rig.view.focus, CyclesEdit);
    EXPECT_EQ(panel().travel, 25.0);   // before it: the new value
    EXPECT_EQ(panel().cycles, 0);      // it: the new value, out of range
    EXPECT_EQ(panel().delay, 0);       // after it: not read
    EXPECT_EQ(panel().addressIndex, -1);
}

TEST_F(PanelFields, NotANumberKeepsTheOldValue)
{
    rig.type(TravelEdit, "abc");
    rig.type(CyclesEdit, "7");
    EXPECT_FALSE(panel().readPanel());
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请键入一个数。"});
    EXPECT_EQ(rig.view.focus, TravelEdit);
    EXPECT_EQ(panel().travel, 10.0);
    EXPECT_EQ(panel().cycles, 1);
}

TEST_F(PanelFields, AnActionEndsWhenTheReadFails)
{
    rig.connect();
    rig.ctrl.panel.addressIndex = 0;
    rig.ctrl.panel.stepResolution = 0.001f;
    rig.ctrl.panel.refreshPanel();
    rig.type(CyclesEdit, "0");
    rig.press(AddButton);
    EXPECT_EQ(rig.view.lastMessage(), "“请填入一个在1和10000之间的整数。”");
    EXPECT_TRUE(rig.port.writes.empty());
    EXPECT_TRUE(rig.ctrl.program.empty());
}

struct BadField {
    int ctl;
    const char* typed;
    const char* message;
};

class FieldChecks : public PanelFields, public ::testing::WithParamInterface<BadField> {};

TEST_P(FieldChecks, ShowTheirMessageAndFocusTheField)
{
    const BadField& k = GetParam();
    rig.type(k.ctl, k.typed);
    EXPECT_FALSE(panel().readPanel());
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{k.message});
    EXPECT_EQ(rig.view.focus, k.ctl);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FieldChecks,
    ::testing::Values(BadField{TravelEdit, "", "请键入一个数。"},
                      BadField{TravelEdit, "0x10", "请键入一个数。"},
                      BadField{TravelEdit, "inf", "请键入一个数。"},
                      BadField{TravelEdit, "nan", "请键入一个数。"},
                      BadField{TravelEdit, "1,5", "请键入一个数。"},
                      BadField{TravelEdit, "-0.5", "“请填入一个在0和2147483647之间的数字。”"},
                      BadField{TravelEdit, "2147483648", "“请填入一个在0和2147483647之间的数字。”"},
                      BadField{TravelEdit, "1e400", "“请填入一个在0和2147483647之间的数字。”"},
                      BadField{CyclesEdit, "1.5", "请键入一个整数。"},
                      BadField{CyclesEdit, "", "请键入一个整数。"},
                      BadField{CyclesEdit, "10001", "“请填入一个在1和10000之间的整数。”"},
                      BadField{CyclesEdit, "99999999999", "“请填入一个在1和10000之间的整数。”"},
                      BadField{ResolutionEdit, "x", "请键入一个数。"},
                      BadField{ResolutionEdit, "1e39", "请键入一个数。"},
                      BadField{DelayEdit, "-1", "“请填入一个在0和16777215之间的整数。”"},
                      BadField{DelayEdit, "16777216", "“请填入一个在0和16777215之间的整数。”"}));

TEST_F(PanelFields, OutOfRangeValuesAreHeldAndStayAsTyped)
{
    rig.type(CyclesEdit, "99999999999");
    EXPECT_FALSE(panel().readPanel());
    EXPECT_EQ(panel().cycles, 2147483647);
    rig.type(CyclesEdit, "1");
    rig.type(TravelEdit, "1e400");
    EXPECT_FALSE(panel().readPanel());
    double back = 0;
    EXPECT_TRUE(parseDouble(formatDouble(panel().travel), back)) << "the copy still reads as a number";
    panel().refreshPanel();
    EXPECT_EQ(rig.view.texts[TravelEdit], "1e400") << "the operator sees what was refused";
    rig.view.messages.clear();
    EXPECT_FALSE(panel().readPanel());
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"“请填入一个在0和2147483647之间的数字。”"});
}

TEST_F(PanelFields, RefreshShowsTheDisplayForms)
{
    struct {
        double v;
        const char* shown;
    } doubles[] = {{10, "10"}, {0.1, "0.1"}, {1.0 / 3, "0.333333333333333"},
                   {123456789012345678.0, "1.23456789012346e+17"}, {-2.5, "-2.5"}};
    for (const auto& d : doubles) {
        panel().travel = d.v;
        panel().positionField = d.v;
        panel().refreshPanel();
        EXPECT_EQ(rig.view.texts[TravelEdit], d.shown);
        EXPECT_EQ(rig.view.texts[PositionEdit], d.shown);
    }
    struct {
        float v;
        const char* shown;
    } floats[] = {{0.001f, "0.001"}, {0.00625f, "0.00625"}, {0.0009f, "0.0009"},
                  {0.000313f, "0.000313"}, {1.0f / 3, "0.333333"}};
    for (const auto& f : floats) {
        panel().stepResolution = f.v;
        panel().refreshPanel();
        EXPECT_EQ(rig.view.texts[ResolutionEdit], f.shown);
    }
}

TEST_F(PanelFields, RefreshWritesEveryFieldTheCoreChanged)
{
    Panel& p = panel();
    p.direction = 1;
    p.speedIndex = 7;
    p.doneCount = 3;
    p.totalCount = 9;
    p.params = {4, 1, 2, 150, 10, 17};
    p.addressIndex = 4;
    p.delay = 250;
    p.modelText = "KVT-7310,Ver01";
    rig.type(DelayEdit, "9");  // over a field the core changes: the core's value
    p.refreshPanel();
    EXPECT_EQ(rig.view.texts[TravelEdit], "10");
    EXPECT_EQ(rig.view.texts[DirectionMirror], "1");
    EXPECT_EQ(rig.view.texts[SpeedMirror], "7");
    EXPECT_EQ(rig.view.texts[DoneEdit], "3");
    EXPECT_EQ(rig.view.texts[TotalEdit], "9");
    EXPECT_EQ(rig.view.selections[DeviceAddressList], 4);
    EXPECT_TRUE(rig.view.checked[FlagsCheck]);
    EXPECT_EQ(rig.view.selections[MicrostepList], 2);
    EXPECT_EQ(rig.view.texts[StepFactorEdit], "150");
    EXPECT_EQ(rig.view.texts[StartSpeedEdit], "10");
    EXPECT_EQ(rig.view.texts[KeySpeedEdit], "17");
    EXPECT_EQ(rig.view.selections[AddressList], 4);
    EXPECT_EQ(rig.view.texts[DelayEdit], "250");
    EXPECT_EQ(rig.view.texts[ModelEdit], "KVT-7310,Ver01");
    EXPECT_EQ(rig.view.texts[TraceEdit], "start");

    p.addressIndex = -1;
    p.refreshPanel();
    EXPECT_EQ(rig.view.selections[AddressList], -1);
}

// A value the operator typed stays until the operator changes it: a refresh
// writes a field only when the core changed its copy since it last wrote or
// read the control, never the stale copy back over what was typed.
TEST_F(PanelFields, RefreshKeepsWhatTheOperatorTyped)
{
    Panel& p = panel();
    struct {
        int ctl;
        const char* typed;
    } typed[] = {{TravelEdit, "3"}, {CyclesEdit, "2"}, {DelayEdit, "40"}, {ResolutionEdit, "0.002"},
                 {TravelEdit, "abc"}, {CyclesEdit, "1.5"}, {DelayEdit, ""}, {ResolutionEdit, "x"}};
    for (const auto& t : typed) {
        rig.type(t.ctl, t.typed);
        p.refreshPanel();
        rig.ctrl.message("a box");  // the window behind it is brought up to date first
        EXPECT_EQ(rig.view.texts[t.ctl], t.typed) << t.ctl;
    }

    // Read, the typed text is the copy: another form of the same number stays.
    rig.type(TravelEdit, "3.50");
    rig.type(CyclesEdit, "02");
    rig.type(DelayEdit, "040");
    rig.type(ResolutionEdit, "0.002");
    ASSERT_TRUE(p.readPanel());
    p.refreshPanel();
    EXPECT_EQ(rig.view.texts[TravelEdit], "3.50");
    EXPECT_EQ(rig.view.texts[CyclesEdit], "02");
    EXPECT_EQ(rig.view.texts[DelayEdit], "040");
    // The core changing a copy writes it, over the operator's text too.
    p.cycles = 1;
    p.travel = 3.5;
    p.refreshPanel();
    EXPECT_EQ(rig.view.texts[CyclesEdit], "1");
    EXPECT_EQ(rig.view.texts[TravelEdit], "3.50");
}

// What the core sets on purpose replaces what the operator typed, even when
// the copy held that value before: cycles back to 1 after a jog takes them,
// no delay in a synchronized mode, the resolution of the address read.
TEST_F(PanelFields, WritesOnPurposeReplaceWhatWasTyped)
{
    Panel& p = panel();
    rig.type(DelayEdit, "41");
    p.putDelay(0);
    p.refreshPanel();
    EXPECT_EQ(rig.view.texts[DelayEdit], "0");
    rig.type(DelayEdit, "41");
    rig.ctrl.progState.runMode = RunMode::Sync2;
    p.panelEnableWithRestrictions();
    p.refreshPanel();
    EXPECT_EQ(rig.view.texts[DelayEdit], "0");
    rig.type(ResolutionEdit, "0.004");
    p.putResolution(0);
    p.refreshPanel();
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0");
    // Set on purpose to the value the control shows in another form: the
    // stage type's ten decimals stay.
    p.setText(ResolutionEdit, "0.0010000000");
    p.putResolution(0.001f);
    p.refreshPanel();
    EXPECT_EQ(rig.view.texts[ResolutionEdit], "0.0010000000");
    rig.type(CyclesEdit, "1.5");
    p.setText(CyclesEdit, "1");
    EXPECT_EQ(rig.view.texts[CyclesEdit], "1");
}

// A command typed in on someone else's behalf puts back each field it
// touched: the control, the panel's copy and the lists, as they were kept,
// the operator's unread text included; a field it did not touch keeps what
// the core did meanwhile.
TEST_F(PanelFields, PutBackLeavesTheFieldsAsKept)
{
    Panel& p = panel();
    rig.view.setItems(SpeedList, std::vector<std::string>(19, "s"));
    rig.view.setItems(DirectionList, {"REMOTE", "LOCAL"});
    rig.choose(SpeedList, 14);
    rig.choose(DirectionList, 1);
    rig.type(TravelEdit, "3");  // typed, not read
    rig.type(CyclesEdit, "4");
    rig.type(MoveToEdit, "12");
    const Panel::Kept kept = p.keep({MoveToEdit});

    // The command: its own values typed, chosen and read.
    rig.type(TravelEdit, "2000");
    rig.type(CyclesEdit, "2");
    rig.type(DelayEdit, "5");
    rig.type(MoveToEdit, "1");
    rig.choose(SpeedList, 18);
    rig.choose(DirectionList, 0);
    ASSERT_TRUE(p.readPanel());
    p.refreshPanel();
    ASSERT_EQ(p.speedIndex, 19);
    ASSERT_EQ(p.direction, 0);

    for (int ctl : {TravelEdit, CyclesEdit, MoveToEdit, SpeedList, DirectionList}) p.putBack(kept, ctl);
    p.refreshPanel();
    EXPECT_EQ(rig.view.texts[TravelEdit], "3");
    EXPECT_EQ(rig.view.texts[CyclesEdit], "4");
    EXPECT_EQ(rig.view.texts[MoveToEdit], "12");
    EXPECT_EQ(rig.view.texts[DelayEdit], "5") << "not put back: not in the list";
    EXPECT_EQ(rig.view.selections[SpeedList], 14);
    EXPECT_EQ(rig.view.selections[DirectionList], 1);
    EXPECT_EQ(p.speedIndex, 15);
    EXPECT_EQ(p.direction, 1);
    EXPECT_EQ(p.travel, 10) << "the copy as kept, before the operator's text was read";
    EXPECT_EQ(rig.view.texts[SpeedMirror], "15");
    EXPECT_EQ(rig.view.texts[DirectionMirror], "1");
    ASSERT_TRUE(p.readPanel());
    EXPECT_EQ(p.travel, 3);
    EXPECT_EQ(p.cycles, 4);
}

TEST_F(PanelFields, EnableDisableAndSyncRestrictions)
{
    const int buttons[] = {ScanButton, JogButton, AddButton, RunButton, DeleteButton, ClearButton};
    panel().panelDisable();
    for (int id : buttons) EXPECT_FALSE(rig.view.on(id)) << id;
    panel().panelEnable();
    for (int id : buttons) EXPECT_TRUE(rig.view.on(id)) << id;

    rig.ctrl.progState.runMode = RunMode::Sync2;
    panel().delay = 300;
    panel().panelEnableWithRestrictions();
    EXPECT_FALSE(rig.view.on(JogButton));
    EXPECT_FALSE(rig.view.on(DelayEdit));
    EXPECT_FALSE(rig.view.on(AutoSequenceCheck));
    EXPECT_TRUE(rig.view.checked[AutoSequenceCheck]);
    EXPECT_EQ(rig.ctrl.progState.autoSequence, 1);
    EXPECT_EQ(panel().delay, 0);
    EXPECT_TRUE(rig.view.on(RunButton));
}

TEST_F(PanelFields, RestrictionsDoNotRefresh)
{
    panel().delay = 300;
    panel().refreshPanel();
    ASSERT_EQ(rig.view.texts[DelayEdit], "300");
    panel().syncModeRestrictions();
    EXPECT_EQ(rig.view.texts[DelayEdit], "300");
    panel().refreshPanel();
    EXPECT_EQ(rig.view.texts[DelayEdit], "0");
}

// Every path that refreshes the window leaves what the operator typed in the
// fields, and the next jog moves it: @1 read, a translation stage at 0.001 mm.
struct TypedThenRefreshed : ::testing::TestWithParam<const char*> {
    SimRig rig;
    void SetUp() override
    {
        rig.connect();
        rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
        rig.choose(AddressList, 0);
        rig.advance(100);
        rig.view.messages.clear();
    }
    // The frames of a jog from the fields as they stand, to its end.
    std::vector<std::string> jog()
    {
        const auto before = static_cast<std::ptrdiff_t>(rig.port.writes.size());
        rig.press(JogButton);
        rig.advance(30000);
        const auto f = rig.frames();
        return {f.begin() + before, f.end()};
    }
    // What each path does, as the operator or the window does it.
    void refreshBy(const std::string& path)
    {
        if (path == "parameter dialog") rig.press(ParamButton);  // closed with Cancel
        if (path == "pulse button") rig.press(PulseButton);  // this controller sends none: a box
        if (path == "chosen run mode") rig.press(SequentialRadio);
        if (path == "another run mode and back") {
            rig.press(Sync2Radio);
            rig.press(SequentialRadio);
        }
        if (path == "limits refused") {
            EXPECT_FALSE(rig.ctrl.setLimits(1, TravelLimits{5.0, 1.0}));
            rig.ctrl.refresh();
        }
        if (path == "box") rig.ctrl.message("a box");
        if (path == "speed") rig.choose(SpeedList, 18);
        if (path == "direction") rig.choose(DirectionList, 0);
        if (path == "address") rig.choose(AddressList, 0);
        if (path == "another address and back") {
            rig.choose(AddressList, 1);  // read: its replies refresh the panel
            rig.advance(300);
            rig.choose(AddressList, 0);
            rig.choose(SpeedList, 18);  // a read shows speed 10
        }
    }
};

TEST_P(TypedThenRefreshed, TheTypedValuesStayAndTheNextJogMovesThem)
{
    rig.choose(SpeedList, 18);
    const std::vector<std::string> typedJog = [&] {
        SimRig fresh;
        fresh.connect();
        fresh.ctrl.records.ofAddress(1).stageType = StageKvtA;
        fresh.choose(AddressList, 0);
        fresh.advance(100);
        fresh.choose(SpeedList, 18);
        fresh.type(TravelEdit, "3");
        fresh.type(CyclesEdit, "2");
        fresh.type(DelayEdit, "40");
        const auto before = static_cast<std::ptrdiff_t>(fresh.port.writes.size());
        fresh.press(JogButton);
        fresh.advance(30000);
        const auto f = fresh.frames();
        return std::vector<std::string>(f.begin() + before, f.end());
    }();
    // Two moves of 3 mm (6000 counts) at speed 19: the second is only started again.
    ASSERT_EQ(typedJog, (std::vector<std::string>{"11 11 40 01 44 00 00 00 00 00", "11 11 40 01 53 00 13 00 00 00",
                                                  "11 11 40 01 50 00 70 17 00 00", "11 11 40 01 47 00 00 00 00 00",
                                                  "11 11 40 01 47 00 00 00 00 00"}));

    rig.type(TravelEdit, "3");
    rig.type(CyclesEdit, "2");
    rig.type(DelayEdit, "40");
    refreshBy(GetParam());
    EXPECT_EQ(rig.view.texts[TravelEdit], "3");
    EXPECT_EQ(rig.view.texts[CyclesEdit], "2");
    // A synchronized mode sets no delay on purpose; it stays so in Sequential again.
    EXPECT_EQ(rig.view.texts[DelayEdit], GetParam() == std::string("another run mode and back") ? "0" : "40");
    EXPECT_EQ(jog(), typedJog);
    EXPECT_EQ(rig.view.texts[CyclesEdit], "1") << "the jog took the cycles";

    // A text that does not read stays as typed; the jog refuses it with its message.
    rig.type(TravelEdit, "3 mm");
    refreshBy(GetParam());
    EXPECT_EQ(rig.view.texts[TravelEdit], "3 mm");
    rig.view.messages.clear();
    EXPECT_TRUE(jog().empty());
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请键入一个数。"});
}

INSTANTIATE_TEST_SUITE_P(Paths, TypedThenRefreshed,
                         ::testing::Values("parameter dialog", "pulse button", "chosen run mode",
                                           "another run mode and back", "limits refused", "box", "speed",
                                           "direction", "address", "another address and back"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

}  // namespace
}  // namespace kvt::test

namespace kvt::test {
namespace {

TEST(StringTable, HoldsEveryIdWithItsExactPunctuation)
{
    const int ids[] = {101, 102, 103, 104, 105, 106, 107, 108, 109, 111, 112, 113, 114, 115,
                       116, 117, 118, 119, 120, 121, 122, 123, 124, 126, 130, 131, 132, 133,
                       134, 135, 136, 137, 138, 140, 141, 142, 143, 144, 145, 146, 147, 148,
                       149, 150, 151, 153, 203, 205, 206, 207, 208, 209, 210, 61712, 61713,
                       61714, 61715, 61716};
    for (int id : ids) EXPECT_FALSE(text(id).empty()) << id;
    EXPECT_TRUE(text(110).empty());
    EXPECT_TRUE(text(0).empty());

    // The texts whose quotes, blanks and line breaks are easy to lose.
    EXPECT_EQ(text(136), "\"方案运行，请稍后读取设置!");
    EXPECT_EQ(text(137), "\"请选择电动台的分辨率。\"");
    EXPECT_EQ(text(149), " 的控制器指令！");
    EXPECT_EQ(text(150), "应该编写地址为 ");
    EXPECT_EQ(text(121), "同步运行时，各维指令间隔排放，循环应为1。\n\n整个方案编写完成后，可循环运行，循环可>1。");
    EXPECT_EQ(text(151), "平移台分辨率(mm) = 丝杠导程×步距角÷360÷细分数；\r\n\n旋转台分辨率(deg) = 步距角÷细分数÷传动比。");
    EXPECT_EQ(text(209).substr(0, 10), "       版");  // seven blanks first
    EXPECT_EQ(text(101), std::string("关于 ") + kProductName + "(&A)...");
}

TEST(StringTable, FillReplacesOnlyItsTwoPlaces)
{
    EXPECT_EQ(fill(text(TxtIntRange), "1", "10000"), "“请填入一个在1和10000之间的整数。”");
    EXPECT_EQ(fill(text(TxtTooLong), "1000"), "“请填入不多于1000个的字符。”");
    EXPECT_EQ(fill("%1%%2%3%", "a", "b"), "a%b%3%");
}

}  // namespace
}  // namespace kvt::test
