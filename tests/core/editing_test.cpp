// Deleting the last step, clearing, choosing the run mode and switching
// auto-sequence, end to end through the panel.
#include <gtest/gtest.h>

#include "panel/editing.h"
#include "rig/rig.h"

namespace kvt::test {
namespace {

const char* const kCleared = "方案已清空!";
// These four are expected to change together: on once the program has a step, off when it becomes
// empty.
const int kProgramButtons[] = {RunButton, DeleteButton, ClearButton, SaveButton};

struct EditFixture : ::testing::Test {
    Rig rig;

    void SetUp() override
    {
        rig.connect();
        rig.view.select(StageTypeList, StageKvtA);
    }
    // Addresses count from 1 and list rows from 0, so address 4 selects row 3. The panel's own
    // copy of the address is set too, so that list and copy agree when Add is pressed. The add may
    // still be refused; use accepted() to find out.
    void add(int address, const std::string& delay = "0")
    {
        rig.view.select(AddressList, address - 1);
        rig.ctrl.panel.selectedAddress = static_cast<std::uint8_t>(address);
        rig.type(DelayEdit, delay);
        rig.type(ResolutionEdit, "0.001");  // a refresh puts back what was last read
        rig.press(AddButton);
    }
    // Judges by the step count alone, so a refusal shows as an unchanged count. The reason is then
    // in the view's last message.
    bool accepted(int address)
    {
        const std::size_t before = rig.ctrl.program.count();
        add(address);
        return rig.ctrl.program.count() == before + 1;
    }
    void expectProgramButtons(bool on)
    {
        for (int id : kProgramButtons) EXPECT_EQ(rig.view.on(id), on) << id;
    }
    // Reads the text shown in the window rather than the controller's log, so a missing refresh
    // also fails the tests.
    const std::string& log() { return rig.view.texts[LogEdit]; }
};

TEST_F(EditFixture, DeletingTheOnlyStepEmptiesTheListingAndDisablesTheButtons)
{
    add(1);
    expectProgramButtons(true);
    // Drops anything the add may have shown, so that the exact comparison of the message list
    // below covers only the delete.
    rig.view.messages.clear();
    rig.press(DeleteButton);
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_EQ(log(), "");
    EXPECT_EQ(rig.ctrl.log.lines(), 0);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{kCleared});
    expectProgramButtons(false);

    // Again on the empty program: the same message, nothing else.
    rig.press(DeleteButton);
    EXPECT_EQ(rig.view.messages, (std::vector<std::string>{kCleared, kCleared}));
}

TEST_F(EditFixture, DeletingFromThreeStepsListsTwoWithoutTheDelay)
{
    add(1, "100");
    add(2, "200");
    add(3, "300");
    // Set to a nonzero value so that the reset to 0 by the delete is visible.
    rig.ctrl.panel.doneCount = 2;
    rig.view.messages.clear();
    rig.press(DeleteButton);
    EXPECT_EQ(rig.ctrl.program.count(), 2u);
    // The remaining steps are listed anew, and their delays of 100 and 200 do not appear in the
    // lines. No message is shown, because the program is not empty.
    EXPECT_EQ(log(),
              "@01 D00 S13 P00 20 4E 00 00\r\n"
              "@02 D00 S13 P00 20 4E 00 00\r\n");
    EXPECT_EQ(rig.ctrl.log.lines(), 2);
    EXPECT_EQ(rig.view.texts[DoneEdit], "0");
    EXPECT_EQ(rig.view.texts[TotalEdit], "2");
    EXPECT_TRUE(rig.view.messages.empty());
    expectProgramButtons(true);
}

TEST_F(EditFixture, ClearEmptiesEverythingThatBelongsToTheProgram)
{
    add(1);
    add(2);
    // Name, current step and done count are given values first, so that each of them is seen to be
    // cleared and not just found empty.
    rig.ctrl.panel.programName = "prog";
    rig.ctrl.progState.currentStep = 1;
    rig.ctrl.panel.doneCount = 1;
    rig.press(ClearButton);
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_EQ(rig.view.texts[ProgramNameEdit], "");
    EXPECT_EQ(rig.ctrl.progState.currentStep, 0u);
    EXPECT_EQ(rig.view.texts[DoneEdit], "0");
    EXPECT_EQ(rig.view.texts[TotalEdit], "0");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(rig.view.lastMessage(), kCleared);
    expectProgramButtons(false);
}

TEST_F(EditFixture, ClearOnAnEmptyProgramOnlyTellsAndDisables)
{
    rig.ctrl.panel.programName = "kept";
    // Switched on by hand, since with no steps the button would otherwise be off already and the
    // check below would prove nothing.
    rig.view.enable(SaveButton, true);
    const std::string before = log();
    rig.press(ClearButton);
    EXPECT_EQ(rig.view.messages.back(), kCleared);
    EXPECT_EQ(rig.ctrl.panel.programName, "kept");
    EXPECT_EQ(log(), before);
    expectProgramButtons(false);
}

TEST_F(EditFixture, ModesShowTheirMessageAndSetJogDelayAndAutoSequence)
{
    struct Case {
        int radio;
        RunMode mode;
        const char* message;
    } cases[] = {
        {Sync2Radio, RunMode::Sync2, "可使地址分别为@1、@2的两维控制器组同步运行！"},
        {Sync3Radio, RunMode::Sync3, "可使地址分别为@1、@2、@3的三维控制器组同步运行！"},
        {Sync4Radio, RunMode::Sync4, "可使地址分别为@1、@2、@3、@4的四维控制器组同步运行！"},
        {SequentialRadio, RunMode::Sequential, "可控制@1-@F任意地址的多个控制器顺序运行！"},
    };
    // The order matters: the three synchronized modes come first, so the final Sequential has to
    // switch jog, delay and auto-sequence back on. The delay of 500 is entered anew in each round;
    // a synchronized mode forces it to 0, and Sequential leaves it alone.
    for (const Case& c : cases) {
        rig.type(DelayEdit, "500");
        rig.ctrl.panel.readPanel();
        rig.press(c.radio);
        const bool seq = c.mode == RunMode::Sequential;
        EXPECT_EQ(rig.view.lastMessage(), c.message);
        EXPECT_EQ(rig.ctrl.progState.runMode, c.mode);
        for (int radio : {SequentialRadio, Sync2Radio, Sync3Radio, Sync4Radio})
            EXPECT_EQ(rig.view.checked[radio], radio == c.radio) << radio;
        for (int id : {JogButton, DelayEdit, AutoSequenceCheck})
            EXPECT_EQ(rig.view.on(id), seq) << id;
        EXPECT_EQ(rig.view.checked[AutoSequenceCheck], !seq);
        EXPECT_EQ(rig.ctrl.progState.autoSequence, seq ? 0 : 1);
        EXPECT_EQ(rig.view.texts[DelayEdit], seq ? "500" : "0");
    }
}

TEST_F(EditFixture, Sync2FromAnEmptySequentialOnlySetsThePanel)
{
    rig.type(DelayEdit, "500");
    rig.ctrl.panel.readPanel();
    rig.ctrl.panel.programName = "kept";
    const std::string before = log();
    // The mode does change here, but there are no steps to drop, so the listing and the name stay
    // and only the delay is reset.
    rig.press(Sync2Radio);
    EXPECT_EQ(rig.view.lastMessage(), "可使地址分别为@1、@2的两维控制器组同步运行！");
    EXPECT_EQ(rig.ctrl.panel.delay, 0);
    EXPECT_EQ(rig.view.texts[DelayEdit], "0");
    EXPECT_EQ(log(), before);
    EXPECT_EQ(rig.ctrl.panel.programName, "kept");
}

TEST_F(EditFixture, AnotherModeEmptiesTheProgramTheSameModeKeepsIt)
{
    rig.press(Sync3Radio);
    add(1);
    add(2);
    rig.ctrl.panel.programName = "prog";
    // Pressing the mode already in use repeats its message but must keep both steps and the
    // listing.
    rig.press(Sync3Radio);
    EXPECT_EQ(rig.view.lastMessage(), "可使地址分别为@1、@2、@3的三维控制器组同步运行！");
    EXPECT_EQ(rig.ctrl.program.count(), 2u);
    EXPECT_NE(log(), "");

    rig.ctrl.panel.doneCount = 1;
    // A mode change drops the steps, the total and the listing. Unlike Clear, it leaves the
    // program name and the done count as they were.
    rig.press(Sync4Radio);
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_EQ(rig.view.texts[TotalEdit], "0");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(rig.ctrl.log.lines(), 0);
    // Not part of the program's content.
    EXPECT_EQ(rig.ctrl.panel.programName, "prog");
    EXPECT_EQ(rig.view.texts[DoneEdit], "1");
}

// In a synchronized mode each address may be written once per group, in any order. These flags
// have to follow each way of removing steps; a stale one would refuse a valid address or let a
// duplicate in.
TEST_F(EditFixture, GroupBookkeepingFollowsClearModeChangeAndDelete)
{
    // Sync4: @4, clear, @4 again.
    rig.press(Sync4Radio);
    ASSERT_TRUE(accepted(4));
    rig.press(ClearButton);
    EXPECT_TRUE(accepted(4));

    // Sync2: @1, Sequential, Sync2, @1 again.
    rig.press(Sync2Radio);
    ASSERT_TRUE(accepted(1));
    rig.press(SequentialRadio);
    rig.press(Sync2Radio);
    EXPECT_TRUE(accepted(1));

    // A delete that reopens a complete group marks what is left of it.
    ASSERT_TRUE(accepted(2));
    // The program is @1 @2, one complete group. Removing @2 leaves @1 as a half group, so @1 must
    // be refused again and the message must ask for @2.
    rig.press(DeleteButton);
    EXPECT_FALSE(accepted(1));
    EXPECT_EQ(rig.view.lastMessage(), "应该编写地址为 @2  的控制器指令！");
    EXPECT_TRUE(accepted(2));
    // And one that removes the half group's only step frees its address.
    ASSERT_TRUE(accepted(2));
    rig.press(DeleteButton);
    EXPECT_TRUE(accepted(2));
}

TEST(TrailingGroup, MarksTheAddressesOfTheIncompleteGroupOnly)
{
    struct Case {
        RunMode mode;
        std::vector<int> addresses;
        // Indexed by address. The trailing group is what remains after whole groups are taken off:
        // in Sync3 the addresses 3 1 2 3 1 make one group of three and leave 3 and 1, so flags 1
        // and 3 are set.
        std::array<int, 5> flags;
    } cases[] = {
        {RunMode::Sequential, {1, 2, 3}, {0, 0, 0, 0, 0}},
        {RunMode::Sync2, {1, 2}, {0, 0, 0, 0, 0}},
        {RunMode::Sync2, {1, 2, 2}, {0, 0, 1, 0, 0}},
        {RunMode::Sync3, {3, 1, 2, 3, 1}, {0, 1, 0, 1, 0}},
        {RunMode::Sync4, {1, 2, 3}, {0, 1, 1, 1, 0}},
        {RunMode::Sync4, {9, 0, 4}, {0, 0, 0, 0, 1}},  // hand-written addresses out of reach
        {RunMode::Sync2, {}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        MotionProgram p;
        for (int a : c.addresses) {
            ProgramStep s;
            s.address = static_cast<std::uint8_t>(a);
            p.append(s);
        }
        ProgramState st;
        st.runMode = c.mode;
        // All flags start set, so the function has to clear old marks as well as set new ones.
        st.syncGroupWritten = {1, 1, 1, 1, 1};
        markTrailingGroup(p, st);
        // Entry 0 belongs to no address in a group, so its value is left out of the comparison.
        st.syncGroupWritten[0] = 0;
        EXPECT_EQ(st.syncGroupWritten, c.flags)
            << static_cast<int>(c.mode) << " " << c.addresses.size();
    }
}

// The delay field is enabled exactly when auto-sequence is off, and the second press must restore
// both.
TEST_F(EditFixture, AutoSequenceTogglesAndTheDelayFieldFollows)
{
    rig.press(AutoSequenceCheck);
    EXPECT_EQ(rig.ctrl.progState.autoSequence, 1);
    EXPECT_TRUE(rig.view.checked[AutoSequenceCheck]);
    EXPECT_FALSE(rig.view.on(DelayEdit));
    rig.press(AutoSequenceCheck);
    EXPECT_EQ(rig.ctrl.progState.autoSequence, 0);
    EXPECT_FALSE(rig.view.checked[AutoSequenceCheck]);
    EXPECT_TRUE(rig.view.on(DelayEdit));
}

TEST_F(EditFixture, ARunningProgramCannotBeChangedUnderneathTheRun)
{
    rig.press(Sync2Radio);
    add(1);
    add(2);
    rig.press(RunButton);
    // Without a run in progress the refusals below would not be tested, so the test stops here if
    // it did not start.
    ASSERT_TRUE(rig.ctrl.engine.running());
    rig.view.messages.clear();

    rig.view.checked[SequentialRadio] = true;  // the clicked radio shows itself chosen
    rig.press(SequentialRadio);
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"方案正在运行，运行结束后才能切换运行方式！"});
    EXPECT_EQ(rig.ctrl.progState.runMode, RunMode::Sync2);
    // The refusal has to undo the click in the window too: the old radio is checked again, and jog
    // stays off because the mode is still Sync2.
    EXPECT_FALSE(rig.view.checked[SequentialRadio]);
    EXPECT_TRUE(rig.view.checked[Sync2Radio]);
    EXPECT_FALSE(rig.view.on(JogButton));

    // Delete and clear are disabled during a run; pressed anyway, they refuse too.
    rig.press(DeleteButton);
    rig.press(ClearButton);
    EXPECT_EQ(rig.view.lastMessage(), "方案正在运行，运行结束后才能修改方案！");
    // Both steps are still there, which shows that neither button changed the program.
    EXPECT_EQ(rig.ctrl.program.count(), 2u);
}

}  // namespace
}  // namespace kvt::test
