// Adding the panel's step: the move count, the group rules of the synchronized
// modes, the step fields, the listing and the panel afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "panel/add_step.h"
#include "rig/rig.h"

namespace kvt::test {
namespace {

// One row for pulseCountFor. `value` is compared only when the status is Ok; the refused rows
// carry 0 as a filler.
struct CountCase {
    const char* name;
    double travel;
    float resolution;
    // When set, the resolution plays no part, so rows may give 0 or 123 there.
    bool aperture;
    PulseCount::Status status;
    std::uint32_t value;
};

class MoveCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(MoveCount, TruncatesTwiceTheTravelOverTheFloatResolutionPlusOne)
{
    const CountCase& c = GetParam();
    const PulseCount got = pulseCountFor(c.travel, c.resolution, c.aperture);
    EXPECT_EQ(got.status, c.status);
    if (c.status == PulseCount::Ok) {
        EXPECT_EQ(got.value, c.value);
    }
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The aperture rows count 320 per unit of travel plus 1, so 2.5 gives 801. The largest travel that
// fits gives 2 * 2147483647 + 1 = 4294967295, the top of 32 bits, and half a unit more is one too
// many. 1e-45f is tiny but still positive, so it is refused for the count and not as a bad
// resolution. Zero, negative, NaN and infinite resolutions are refused as such, even with zero
// travel.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveCount,
    ::testing::Values(
        CountCase{"ZeroTravel", 0, 0.001f, false, PulseCount::Ok, 1},
        // 0.001f lies just above 0.001: 20 / 0.0010000000474974513 = 19999.99905,
        // cut to 19999, plus 1.
        CountCase{"TenAtMicron", 10, 0.001f, false, PulseCount::Ok, 20000},
        // 0.01f and 0.00125f lie just below: the quotient passes the whole number.
        CountCase{"OneAtTenMicrons", 1, 0.01f, false, PulseCount::Ok, 201},
        CountCase{"FiveAtC", 5, 0.00125f, false, PulseCount::Ok, 8001},
        CountCase{"ApertureOne", 1, 0.0f, true, PulseCount::Ok, 321},
        CountCase{"ApertureTwoAndAHalf", 2.5, 123.0f, true, PulseCount::Ok, 801},
        CountCase{"LargestThatFits", 2147483647, 1.0f, false, PulseCount::Ok, 4294967295u},
        CountCase{"OneTooMany", 2147483647.5, 1.0f, false, PulseCount::TooLong, 0},
        CountCase{"LongTravelFine", 2147483647, 0.001f, false, PulseCount::TooLong, 0},
        CountCase{"ApertureTooLong", 2147483647, 0.001f, true, PulseCount::TooLong, 0},
        CountCase{"TinyResolution", 1, 1e-45f, false, PulseCount::TooLong, 0},
        CountCase{"ZeroResolution", 10, 0.0f, false, PulseCount::BadResolution, 0},
        CountCase{"ZeroOverZero", 0, 0.0f, false, PulseCount::BadResolution, 0},
        CountCase{"NegativeResolution", 10, -0.001f, false, PulseCount::BadResolution, 0},
        CountCase{"NaNResolution", 10, kNaN, false, PulseCount::BadResolution, 0},
        CountCase{"InfiniteResolution", 10, kInf, false, PulseCount::BadResolution, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A started panel with a resolution, @1 selected and sequential mode.
struct AddFixture : ::testing::Test {
    Rig rig;
    void SetUp() override
    {
        rig.connect();
        rig.view.select(StageTypeList, StageKvtA);
        rig.type(ResolutionEdit, "0.001");
        pick(1);
    }
    // Addresses count from 1 and the list from 0. The view and the panel's copies are set
    // together, so it makes no difference which of them the code under test looks at.
    void pick(int address)
    {
        rig.view.select(AddressList, address - 1);
        rig.ctrl.panel.addressIndex = address - 1;
        rig.ctrl.panel.selectedAddress = static_cast<std::uint8_t>(address);
    }
    void mode(RunMode m)
    {
        rig.ctrl.progState.runMode = m;
        // The synchronized modes are set up with the automatic sequence on, so their steps carry
        // no delay.
        if (m != RunMode::Sequential) rig.ctrl.progState.autoSequence = 1;
    }
    // Calls the add directly to get its result, where the tests that press AddButton go through
    // the button.
    bool add(int address)
    {
        pick(address);
        return rig.ctrl.addStep.add();
    }
    const MotionProgram& program() const { return rig.ctrl.program; }
};

TEST_F(AddFixture, AppendsTheStepListsItAndEnablesTheProgramButtons)
{
    // The buttons are switched off and the done count is set to 4 beforehand, so the checks below
    // can only pass if the add itself changes them.
    for (int id : {RunButton, DeleteButton, ClearButton, SaveButton}) rig.view.enable(id, false);
    rig.ctrl.panel.doneCount = 4;
    rig.press(AddButton);

    ASSERT_EQ(program().count(), 1u);
    const ProgramStep& s = program().step(0);
    EXPECT_EQ(s.address, 1);
    EXPECT_EQ(s.direction, 0);
    EXPECT_EQ(s.speedIndex, 19);
    EXPECT_EQ(s.pulseValue(), 20000u);
    EXPECT_EQ(s.delayMs, 0);
    EXPECT_EQ(s.signedTravel, 10.0);
    // The listing takes the place of the help text. Address, direction and speed are in hex, so
    // speed 19 reads 13. The count is written low byte first: 20000 is 0x4E20 and reads 20 4E 00
    // 00.
    EXPECT_EQ(rig.view.texts[LogEdit], "@01 D00 S13 P00 20 4E 00 00 T0\r\n");
    EXPECT_EQ(rig.ctrl.log.lines(), 1);
    EXPECT_EQ(rig.view.texts[TotalEdit], "1");
    EXPECT_EQ(rig.view.texts[DoneEdit], "0");
    for (int id : {RunButton, DeleteButton, ClearButton, SaveButton})
        EXPECT_TRUE(rig.view.on(id)) << id;
    EXPECT_TRUE(rig.view.messages.empty());
}

// The direction shows in the sign of the travel, while the count is made from the travel as typed:
// 5 at 0.001f gives 9999.9995, cut to 9999, plus 1 is 10000, or 0x2710. In the listing address 10
// reads 0A, but the delay stays decimal.
TEST_F(AddFixture, LocalDirectionNegatesTheTravelButNotTheCount)
{
    rig.ctrl.panel.direction = 1;
    rig.type(TravelEdit, "5");
    pick(10);
    rig.type(DelayEdit, "250");
    rig.press(AddButton);
    ASSERT_EQ(program().count(), 1u);
    EXPECT_EQ(program().step(0).signedTravel, -5.0);
    EXPECT_EQ(program().step(0).pulseValue(), 10000u);
    EXPECT_EQ(rig.view.texts[LogEdit], "@0A D01 S13 P00 10 27 00 00 T250\r\n");
}

TEST_F(AddFixture, CyclesAppendsThatManyCopiesAndReturnsToOne)
{
    rig.type(CyclesEdit, "3");
    rig.press(AddButton);
    ASSERT_EQ(program().count(), 3u);
    // Back to 1 so that the next add does not repeat its step without being asked to.
    EXPECT_EQ(rig.ctrl.panel.cycles, 1);
    EXPECT_EQ(rig.view.texts[CyclesEdit], "1");
    EXPECT_EQ(rig.view.texts[TotalEdit], "3");
    EXPECT_EQ(rig.ctrl.log.lines(), 3);
    EXPECT_EQ(rig.view.texts[LogEdit],
              "@01 D00 S13 P00 20 4E 00 00 T0\r\n"
              "@01 D00 S13 P00 20 4E 00 00 T0\r\n"
              "@01 D00 S13 P00 20 4E 00 00 T0\r\n");
}

// The typed 500 is valid but is not used while the automatic sequence is on; the step gets 0.
TEST_F(AddFixture, AutoSequenceGivesNoDelay)
{
    rig.type(DelayEdit, "500");
    rig.ctrl.progState.autoSequence = 1;
    rig.press(AddButton);
    ASSERT_EQ(program().count(), 1u);
    EXPECT_EQ(program().step(0).delayMs, 0);
}

TEST_F(AddFixture, ApertureRowIgnoresTheResolutionField)
{
    rig.view.select(StageTypeList, StageKvt8820);
    // A resolution of 0 would be refused for the other stage type. Here the count comes from the
    // fixed 320 per unit: 2.5 * 320 + 1 = 801.
    rig.type(ResolutionEdit, "0");
    rig.type(TravelEdit, "2.5");
    rig.press(AddButton);
    ASSERT_EQ(program().count(), 1u);
    EXPECT_EQ(program().step(0).pulseValue(), 801u);
}

// One field typed with a bad value, and the single message it must bring up.
struct RefusalCase {
    const char* name;
    int field;
    const char* typed;
    const char* message;
};

class AddRefusal : public AddFixture, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AddRefusal, ShowsTheMessageAndLeavesTheProgram)
{
    // A program with a step in it shows that a refusal neither adds to it nor empties it, and the
    // listing must stay the same too.
    rig.press(AddButton);  // one step already there
    rig.view.messages.clear();
    const std::string listing = rig.view.texts[LogEdit];
    rig.type(GetParam().field, GetParam().typed);
    rig.press(AddButton);
    // The whole list is compared, so a second message after the first would fail as well.
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{GetParam().message});
    EXPECT_EQ(program().count(), 1u);
    EXPECT_EQ(rig.view.texts[LogEdit], listing);
}

// The cycle and delay values lie one step outside their ranges: 0 and 10001 around 1 to 10000, and
// 16777216, which is 2 to the 24th, above the last delay allowed. The travel is a number the field
// takes, but at 0.001 its count is about 4.29 million million, far beyond 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddRefusal,
    ::testing::Values(
        RefusalCase{"TravelTooLong", TravelEdit, "2147483647", "Error:The travel is too long!"},
        RefusalCase{"ZeroResolution", ResolutionEdit, "0", "请输入电动台的分辨率。例如0.001。"},
        RefusalCase{"NegativeResolution", ResolutionEdit, "-0.001",
                    "请输入电动台的分辨率。例如0.001。"},
        RefusalCase{"CyclesZero", CyclesEdit, "0", "“请填入一个在1和10000之间的整数。”"},
        RefusalCase{"CyclesTooMany", CyclesEdit, "10001", "“请填入一个在1和10000之间的整数。”"},
        RefusalCase{"DelayTooLong", DelayEdit, "16777216",
                    "“请填入一个在0和16777215之间的整数。”"}),
    [](const auto& info) { return std::string(info.param.name); });

// The synchronized modes: one step per add, groups of @1..@N.
struct SyncCase {
    const char* name;
    RunMode mode;
    std::vector<int> addresses;  // added in this order
    const char* lastMessage;     // shown by the last add, or "" when it was taken
    std::size_t steps;           // steps in the program afterwards
    // Indexed by address, so slot 0 stays 0. A 1 marks an address already written in the open
    // group, and all zeros mean that no group is open.
    std::array<int, 5> flags;    // syncGroupWritten afterwards
};

class SyncAdd : public AddFixture, public ::testing::WithParamInterface<SyncCase> {};

TEST_P(SyncAdd, FollowsTheGroupRule)
{
    const SyncCase& c = GetParam();
    mode(c.mode);
    // The results are not looked at, because in the refusing rows the last add is meant to fail.
    for (int a : c.addresses) add(a);
    if (*c.lastMessage) {
        EXPECT_EQ(rig.view.lastMessage(), c.lastMessage);
    } else {
        EXPECT_TRUE(rig.view.messages.empty()) << rig.view.lastMessage();
    }
    EXPECT_EQ(program().count(), c.steps);
    // Checked after refusals too: a refused step must leave the open group as it was.
    EXPECT_EQ(rig.ctrl.progState.syncGroupWritten, c.flags);
}

// A group may be written in any order and closes when its last address comes, which clears the
// flags. In Sync2, 2 and 1 close the first group and the next 2 opens another, so three steps are
// left with only flag 2 set. A repeated address is refused with the missing ones named in rising
// order: after 3 in Sync4 these are @1, @2 and @4. An address outside the group is refused before
// any flag is set.
INSTANTIATE_TEST_SUITE_P(
    Groups, SyncAdd,
    ::testing::Values(
        SyncCase{"Sync2GroupCompletes", RunMode::Sync2, {1, 2}, "", 2, {0, 0, 0, 0, 0}},
        SyncCase{"Sync2SecondGroupOpens", RunMode::Sync2, {2, 1, 2}, "", 3, {0, 0, 1, 0, 0}},
        SyncCase{"Sync2SameTwice",
                 RunMode::Sync2,
                 {1, 1},
                 "应该编写地址为 @2  的控制器指令！",
                 1,
                 {0, 1, 0, 0, 0}},
        SyncCase{"Sync3NamesTheMissing",
                 RunMode::Sync3,
                 {1, 2, 1},
                 "应该编写地址为 @3  的控制器指令！",
                 2,
                 {0, 1, 1, 0, 0}},
        SyncCase{"Sync4ThirdTwice",
                 RunMode::Sync4,
                 {3, 3},
                 "应该编写地址为 @1 @2 @4  的控制器指令！",
                 1,
                 {0, 0, 0, 1, 0}},
        SyncCase{"Sync3OutsideGroup",
                 RunMode::Sync3,
                 {4},
                 "三维同步只能使用地址为@1、@2、@3的控制器！",
                 0,
                 {0, 0, 0, 0, 0}},
        SyncCase{"Sync2OutsideGroup",
                 RunMode::Sync2,
                 {3},
                 "二维同步只能使用地址为@1、@2的控制器！",
                 0,
                 {0, 0, 0, 0, 0}},
        SyncCase{"Sync4OutsideGroup",
                 RunMode::Sync4,
                 {5},
                 "四维同步只能使用地址为@1、@2、@3、@4的控制器！",
                 0,
                 {0, 0, 0, 0, 0}},
        SyncCase{"Sync4Completes", RunMode::Sync4, {4, 2, 1, 3}, "", 4, {0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddFixture, SyncRefusesCyclesAboveOneAndNoAddress)
{
    mode(RunMode::Sync2);
    // Copies of one step would put the same address twice in a group, so a synchronized add takes
    // only a cycle count of 1.
    rig.type(CyclesEdit, "2");
    add(1);
    EXPECT_EQ(
        rig.view.lastMessage(),
        "同步运行时，各维指令间隔排放，循环应为1。\n\n整个方案编写完成后，可循环运行，循环可>1。");
    rig.type(CyclesEdit, "1");
    rig.view.select(AddressList, -1);
    // Called directly, since the helper add() would select an address first. With none selected
    // the message is the one for an address outside the group.
    rig.ctrl.addStep.add();
    EXPECT_EQ(rig.view.lastMessage(), "二维同步只能使用地址为@1、@2的控制器！");
    EXPECT_TRUE(program().empty());
    EXPECT_EQ(rig.ctrl.progState.syncGroupWritten, (std::array<int, 5>{}));
}

// The address @2 is the one the group still needs, so only the count stops it. Its flag may be set
// only once the count is known to fit; otherwise the group would close without a step for @2 in
// the program.
TEST_F(AddFixture, SyncFlagsStayWhenTheCountDoesNotFit)
{
    mode(RunMode::Sync2);
    add(1);
    rig.type(TravelEdit, "2147483647");
    add(2);
    EXPECT_EQ(rig.view.lastMessage(), "Error:The travel is too long!");
    EXPECT_EQ(rig.ctrl.progState.syncGroupWritten, (std::array<int, 5>{0, 1, 0, 0, 0}));
    EXPECT_EQ(program().count(), 1u);
}

// A half-written group goes with the program: after a disconnect the
// program is empty, so @1 starts a new group.
TEST_F(AddFixture, DisconnectForgetsAHalfWrittenGroup)
{
    mode(RunMode::Sync2);
    ASSERT_TRUE(add(1));
    // The answer is queued before the press, because the question comes up while the disconnect is
    // being handled.
    rig.view.answers = {true};  // yes, the unsaved program may go
    // The rig is already connected by SetUp, so this press disconnects.
    rig.press(ConnectButton);
    rig.connect();
    rig.view.select(StageTypeList, StageKvtA);
    // If the flag of the first @1 had outlived the program, this add would be refused with a
    // request for @2.
    EXPECT_TRUE(add(1)) << rig.view.lastMessage();
    EXPECT_EQ(program().count(), 1u);
}

}  // namespace
}  // namespace kvt::test
