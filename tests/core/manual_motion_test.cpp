// Jog, stage reset, display zero and the motorized aperture's position.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// @1 read and shown as a translation stage at 0.001 mm.
class Jog : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.connect();
        // Set before the address is chosen, so the choice already finds a stage type in the
        // record.
        rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
        rig.choose(AddressList, 0);
        rig.advance(100);
        // Emptied so that tests can compare the whole message list and catch an extra one.
        rig.view.messages.clear();
    }
    SimRig rig;
};

TEST_F(Jog, CyclesRunIdenticalStepsAndReturnToOne)
{
    rig.type(TravelEdit, "1");
    rig.type(CyclesEdit, "3");
    rig.press(JogButton);
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::RunningProgram);
    ASSERT_EQ(rig.ctrl.engine.totalSteps(), 3u);
    // At 0.001 mm a travel of 1 mm is 2000 pulses, so three cycles end at 6000 pulses and a
    // position of 3.0 mm.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(rig.ctrl.engine.runStep(i).pulseValue(), 2000u);
    EXPECT_EQ(rig.view.texts[TotalEdit], "3");
    // The field falls back to 1 as the jog starts, before any time has passed, so a second press
    // does not repeat three cycles.
    EXPECT_EQ(rig.ctrl.panel.cycles, 1);
    EXPECT_EQ(rig.view.texts[CyclesEdit], "1");

    rig.advance(20000);
    EXPECT_EQ(rig.position(1), 3 * 2000);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"方案执行完毕!"});
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(1).position, 3.0);
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
}

// A jog is a move of its own: the program the operator wrote stays, unsaved
// or not, and the counters show it again after the jog.
TEST_F(Jog, LeavesALoadedProgramAlone)
{
    // Five steps of 2 mm make 10 mm, the same distance as the jog below. The final position alone
    // could not tell them apart; the total of 1 during the jog does.
    rig.type(TravelEdit, "2");
    for (int i = 0; i < 5; ++i) rig.press(AddButton);
    ASSERT_EQ(rig.ctrl.program.count(), 5u);
    const std::string listing = rig.view.texts[LogEdit];
    rig.type(TravelEdit, "10");
    rig.press(JogButton);
    EXPECT_EQ(rig.ctrl.program.count(), 5u);
    EXPECT_EQ(rig.view.texts[TotalEdit], "1");
    rig.advance(20000);
    EXPECT_EQ(rig.position(1), 20000);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"方案执行完毕!"});
    EXPECT_EQ(rig.ctrl.program.count(), 5u);
    // The counters belong to the loaded program again: five steps, none done.
    EXPECT_EQ(rig.view.texts[TotalEdit], "5");
    EXPECT_EQ(rig.view.texts[DoneEdit], "0");
    EXPECT_EQ(rig.view.texts[LogEdit], listing);
    for (int ctl : {RunButton, DeleteButton, ClearButton, JogButton})
        EXPECT_TRUE(rig.view.on(ctl)) << ctl;
    EXPECT_TRUE(rig.ctrl.program.unsaved());  // closing still asks before it is lost
}

TEST_F(Jog, NeedsAStageTypeAndAResolution)
{
    // -1 clears the selection. The press is refused before a step is built or the link is taken.
    rig.view.select(StageTypeList, -1);
    rig.press(JogButton);
    EXPECT_EQ(rig.view.lastMessage(), "\"请选择电动台的分辨率。\"");
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
}

TEST_F(Jog, ThatCannotStartLeavesTheLinkFree)
{
    // At 2000 pulses per mm this travel is about 4.3e12 pulses, far more than 32 bits hold.
    rig.type(TravelEdit, "2147483647");
    rig.press(JogButton);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"Error:The travel is too long!"});
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    // The new read shows that the refused jog does not hold the link. Index 1 is address 2.
    rig.choose(AddressList, 1);  // an unread address is read, not refused
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::ReadingParameters);
}

TEST_F(Jog, StageResetDrivesTowardsHome)
{
    rig.press(StageResetButton);
    // The reset is run as a single step of the engine's own, and the operator's program stays
    // empty.
    ASSERT_EQ(rig.ctrl.engine.totalSteps(), 1u);
    EXPECT_TRUE(rig.ctrl.program.empty());
    const ProgramStep& s = rig.ctrl.engine.runStep(0);
    // 2000 / 0.001f lies just below 2000000 and is cut, no 1 added.
    EXPECT_EQ(s.pulseValue(), 1999999u);
    EXPECT_EQ(s.direction, 1);
    EXPECT_EQ(s.address, 1);
    EXPECT_EQ(s.speedIndex, rig.ctrl.panel.speedIndex);
    EXPECT_EQ(s.signedTravel, 10.0);
    // No time has been advanced since the press, so the last frame is the first of the exchange,
    // the direction; the others follow as time passes.
    EXPECT_EQ(rig.frames().back(), "11 11 40 01 44 00 01 00 00 00");
}

// With a program loaded the reset sends what it sends with none: only the
// reset, never the program's steps first.
TEST(StageReset, OverAProgramSendsOnlyTheReset)
{
    // Indexed by withProgram: 0 holds the frames sent without a program, 1 those sent with two
    // steps loaded.
    std::vector<std::string> sent[2];
    for (int withProgram : {0, 1}) {
        SimRig rig;
        rig.connect();
        rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
        rig.choose(AddressList, 0);
        rig.advance(300);
        rig.type(TravelEdit, "3");
        if (withProgram) {
            rig.press(AddButton);
            rig.press(AddButton);
        }
        // Marks where the frames of connecting and reading end, so that only what the reset sends
        // is compared.
        const std::size_t before = rig.port.writes.size();
        rig.press(StageResetButton);
        // Ten simulated minutes, long enough for a wrongly queued program step to show up among
        // the frames.
        rig.advance(600000);
        const auto frames = rig.frames();
        sent[withProgram].assign(frames.begin() + static_cast<std::ptrdiff_t>(before), frames.end());
        EXPECT_EQ(rig.ctrl.program.count(), withProgram ? 2u : 0u);
    }
    EXPECT_EQ(sent[1], sent[0]);
    // The equality above would also hold if both runs sent nothing; the count rules that out.
    ASSERT_EQ(sent[0].size(), 4u);  // direction, speed, pulses, start
}

TEST(StageReset, ResolutionThatIsNoPositiveNumberAppendsNothing)
{
    // Zero would divide to infinity and infinity would give a travel of no pulses. NaN fails every
    // ordered comparison, so a plain `<= 0` test would let it through.
    for (float res : {0.0f, -0.001f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(res);
        Rig rig;
        rig.connect();
        rig.view.select(StageTypeList, StageKvtA);
        // Set after the stage type and directly in the panel, so the press meets exactly this
        // value.
        rig.ctrl.panel.stepResolution = res;
        rig.press(StageResetButton);
        EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请输入电动台的分辨率。例如0.001。"});
        EXPECT_TRUE(rig.ctrl.program.empty());
        EXPECT_TRUE(rig.port.writes.empty());
    }
}

TEST(DisplayZero, NeedsAnAddressAndSendsNothing)
{
    Rig rig;
    rig.connect();
    rig.press(ZeroButton);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请选择维度"});

    // With this code in the record, choosing @2 shows what is stored and sends no read; the check
    // for no writes at the end relies on it.
    rig.ctrl.records.ofAddress(2).deviceAddressCode = 1;
    rig.ctrl.records.ofAddress(2).position = 7.5;
    rig.choose(AddressList, 1);
    EXPECT_EQ(rig.view.texts[PositionEdit], "7.5");
    rig.press(ZeroButton);
    // The zero reaches the stored record as well as the field, without a command to the
    // controller.
    EXPECT_EQ(rig.ctrl.records.ofAddress(2).position, 0.0);
    EXPECT_EQ(rig.view.texts[PositionEdit], "0");
    EXPECT_TRUE(rig.port.writes.empty());
}

class Aperture : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.connect();
        // @1 selected, as its list handler leaves it.
        rig.view.select(AddressList, 0);
        // Selecting in the view does not run the handler, so the panel and the link are set by
        // hand. This keeps the port free of a read's frames.
        rig.ctrl.panel.addressIndex = 0;
        rig.ctrl.link.currentAddress = 1;
    }
    // The four bytes are the count, lowest first.
    void replyM(std::uint8_t d4, std::uint8_t d5, std::uint8_t d6, std::uint8_t d7)
    {
        rig.receive({0xA4, 0x00, 0x23, 0x01, 'M', 0x08, d4, d5, d6, d7});
    }
    Rig rig;
};

TEST_F(Aperture, DiameterFromTheReply)
{
    // 0x1F40 is 8000, and 8000 * 0.003125 gives 25.
    replyM(0x40, 0x1F, 0x00, 0x00);
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).position, 25.0);
    EXPECT_EQ(rig.ctrl.panel.positionField, 25.0);
    EXPECT_EQ(rig.view.texts[PositionEdit], "25");
    replyM(0x01, 0x00, 0x00, 0x01);  // the highest byte counts 16777216
    // 16777217 is 2^24 + 1, which a float cannot hold, so the product comes out right only if the
    // count is kept exactly.
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(1).position, 16777217 * 0.003125);
}

TEST_F(Aperture, ReplyWithoutSelectionOnlyTellsTheOperator)
{
    rig.view.select(AddressList, -1);
    // The view and the panel both lose the selection, but the link still has address 1; the reply
    // must not be stored there on that ground.
    rig.ctrl.panel.addressIndex = -1;
    replyM(0x40, 0x1F, 0x00, 0x00);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请选择维度"});
    EXPECT_EQ(rig.ctrl.records.ofAddress(1).position, 0.0);
}

TEST_F(Aperture, QueryOnlyOnTheApertureRow)
{
    // Another row is selected first, so the press has an address and an idle line and is still
    // ignored.
    rig.view.select(StageTypeList, StageKvtD);
    rig.press(ApertureButton);
    EXPECT_TRUE(rig.port.writes.empty());
    rig.view.select(StageTypeList, StageKvt8820);
    rig.press(ApertureButton);
    EXPECT_EQ(rig.frames(), std::vector<std::string>{"11 11 40 01 4D 08 00 00 00 00"});
}

// 光阑位置 asks an aperture only: it is on while the selected address's stage
// type is the aperture row and the line is free, and off otherwise.
TEST(ApertureButton, OnOnlyForAnApertureAddress)
{
    // The steps act on one rig, each starting from the state the one before left, so their order
    // is part of the test.
    struct Step {
        const char* what;
        std::function<void(SimRig&)> act;
        bool on;
    };
    const std::vector<Step> steps = {
        {"start-up", [](SimRig& r) { r.start(); }, false},
        {"connected, no address",
         [](SimRig& r) {
             r.view.select(PortList, 0);
             r.press(ConnectButton);
         },
         false},
        {"@5 being read", [](SimRig& r) { r.choose(AddressList, 4); }, false},
        {"@5 identified as the aperture", [](SimRig& r) { r.advance(300); }, true},
        {"@1, a translation stage",
         [](SimRig& r) {
             r.choose(AddressList, 0);
             r.advance(300);
         },
         false},
        {"@1 given the aperture row", [](SimRig& r) { r.choose(StageTypeList, StageKvt8820); },
         true},
        {"@1 given a translation row back", [](SimRig& r) { r.choose(StageTypeList, StageKvtA); },
         false},
        {"@5 again, its settings known", [](SimRig& r) { r.choose(AddressList, 4); }, true},
        {"a jog of @5 holds the line",
         [](SimRig& r) {
             // Jogging takes the line, so the button goes off although the aperture is still
             // selected; it comes back in the next row when the move is over.
             r.type(TravelEdit, "1");
             r.press(JogButton);
         },
         false},
        {"the jog ended", [](SimRig& r) { r.advance(20000); }, true},
        {"a read that timed out cleared the address",
         [](SimRig& r) {
             // Address 2 stops answering, so the read started by choosing it runs into its timeout
             // within the 5 seconds.
             r.bus.silence(2);
             r.choose(AddressList, 1);
             r.advance(5000);
         },
         false},
        {"@5 once more", [](SimRig& r) { r.choose(AddressList, 4); }, true},
        {"port closed",
         [](SimRig& r) {
             r.view.answers = {true};
             r.press(ConnectButton);
         },
         false},
    };
    SimRig rig;
    // Gives @1 a translation type up front, while @5 gets its aperture type from the read in the
    // table.
    rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
    for (const Step& s : steps) {
        s.act(rig);
        EXPECT_EQ(rig.view.on(ApertureButton), s.on) << s.what;
    }
}

// On, it asks: the query goes out and the diameter comes back.
TEST(ApertureButton, OnSendsTheQuery)
{
    SimRig rig;
    rig.connect();
    rig.choose(AddressList, 4);
    // Time for the read to finish; until then the line is busy and the button is off.
    rig.advance(300);
    ASSERT_TRUE(rig.view.on(ApertureButton));
    const std::size_t writes = rig.port.writes.size();
    rig.press(ApertureButton);
    // Exactly one frame goes out, and the last frame is then surely the query. Its fourth byte is
    // the address, here 05.
    ASSERT_EQ(rig.port.writes.size(), writes + 1);
    EXPECT_EQ(rig.frames().back(), "11 11 40 05 4D 08 00 00 00 00");
    rig.advance(300);
    // The expected value comes from the simulated controller's own count, at 0.003125 mm each.
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(5).position,
                     rig.controller(5).apertureCount() * 0.003125);
}

TEST(ApertureMove, EndOfMoveQueriesTheDiameter)
{
    // One simulated aperture at address 1, starting at 20.0.
    SimRig rig({{1, 8820, 20.0}});
    rig.connect();
    rig.ctrl.records.ofAddress(1).stageType = StageKvt8820;
    rig.choose(AddressList, 0);
    rig.advance(100);
    rig.type(TravelEdit, "1");
    rig.press(JogButton);
    rig.advance(20000);
    // The 'm' end of move asks for the position; the 'M' reply sets it.
    const auto frames = rig.frames();
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames.back(), "11 11 40 01 4D 08 00 00 00 00");
    const double expected = rig.controller(1).apertureCount() * 0.003125;
    EXPECT_DOUBLE_EQ(rig.ctrl.records.ofAddress(1).position, expected);
    // Guards the comparison above: had the aperture not moved, a position still at its starting
    // value would match too.
    EXPECT_NE(expected, 20.0);
}

}  // namespace
}  // namespace kvt::test
