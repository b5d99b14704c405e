// Editing any step of the program (the program table): each kind of edit in
// sequential and synchronized modes, accepted and refused with the panel's
// messages, taken back to the exact steps, and the panel's counters, listing
// and group bookkeeping afterwards; and the points a plot of the path keeps.
#include <gtest/gtest.h>

#include <cmath>

#include "program/program_file.h"
#include "program/program_path.h"
#include "panel/table_editing.h"
#include "rig/make_step.h"
#include "rig/rig.h"

namespace kvt::test {
namespace {

// Every address at 0.001 mm per pulse; @3 is an aperture.
AxisScales scales()
{
    AxisScales s{};
    for (auto& a : s) {
        a.resolution = 0.001f;
        a.unit = "mm";
        a.known = true;
    }
    s[3].aperture = true;
    // A default AxisScale counts as unknown, so a change to @7 cannot convert the travel and is
    // refused.
    s[7] = AxisScale{};  // no stage chosen
    return s;
}

std::vector<ProgramStep> sequential()
{
    // Each count is twice the travel over 0.001, plus one: 10 mm gives 20001. An edit that
    // converts a travel at 0.001 mm gives the even 20000 instead, so 20001 in a result shows a
    // count carried over, not converted.
    return {makeStep(1, 0, 19, 20001, 100, 10), makeStep(5, 1, 3, 4001, 0, -2),
            makeStep(1, 0, 10, 2001, 50, 1)};
}

// Two whole Sync2 groups and a trailing @2.
std::vector<ProgramStep> sync2()
{
    // Addresses run 1 2, 2 1, 2: the second group is in reverse order, as the order inside a group
    // is free, and the fifth step waits for its @1.
    return {makeStep(1, 0, 19, 2001, 0, 1), makeStep(2, 0, 19, 4001, 0, 2),
            makeStep(2, 1, 19, 6001, 0, -3), makeStep(1, 0, 19, 8001, 0, 4),
            makeStep(2, 0, 19, 10001, 0, 5)};
}

// Takes the list by value, so the caller's steps stay as they were for the comparison. o.edit must
// hold an edit; callers test that first.
std::vector<ProgramStep> applied(std::vector<ProgramStep> steps, const EditOutcome& o)
{
    applyEdit(steps, *o.edit);
    return steps;
}

struct FieldCase {
    const char* name;
    RunMode mode;
    // Counted from 0, while the messages count steps from 1: row 0 is 第1步.
    std::size_t row;
    StepField field;
    const char* text;
    // Accepted: the step afterwards; refused: the message.
    std::optional<ProgramStep> step;
    std::string message;
};

class FieldEdit : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldEdit, ChecksLikeThePanelAndKeepsTheGroups)
{
    const FieldCase& c = GetParam();
    const auto steps = c.mode == RunMode::Sequential ? sequential() : sync2();
    const EditOutcome o = editField(steps, c.mode, c.row, c.field, c.text, scales());
    if (c.step) {
        ASSERT_TRUE(o.edit) << o.message;
        auto after = applied(steps, o);
        EXPECT_EQ(after[c.row], *c.step);
        // With the original step put back, comparing whole lists proves that no other row moved or
        // changed.
        after[c.row] = steps[c.row];
        EXPECT_EQ(after, steps) << "only the edited step changes";
    } else {
        EXPECT_FALSE(o.edit);
        EXPECT_EQ(o.message, c.message);
    }
}

const std::string kIntRange1to15 = "“请填入一个在1和15之间的整数。”";

// Accepted cases give the step afterwards, refused ones the message. Travel 5 at 0.001 mm makes 2
// * 5000 = 10000 counts; the sign comes from the step's direction, so 5 on a step with direction 1
// is stored as -5, and changing the direction flips the sign but keeps the count. The travel
// 2147483647 is inside the range its message names yet is too long once converted to counts. The
// delay cases sit on both sides of the limit 16777215.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldEdit,
    ::testing::Values(
        // The travel's count follows the new address's resolution (@3 is the aperture).
        FieldCase{"SeqAddress", RunMode::Sequential, 0, StepField::Address, "3",
                  makeStep(3, 0, 19, 3201, 100, 10), ""},
        FieldCase{"SeqAddressWithoutStage", RunMode::Sequential, 0, StepField::Address, "7",
                  std::nullopt, "@7还没有选择平移台类型，无法换算行程。请先在面板上为它选择平移台类型！"},
        FieldCase{"SeqAddressOutOfRange", RunMode::Sequential, 0, StepField::Address, "16",
                  std::nullopt, kIntRange1to15},
        FieldCase{"SeqAddressNotANumber", RunMode::Sequential, 0, StepField::Address, "@2",
                  std::nullopt, "请键入一个整数。"},
        FieldCase{"SeqDirectionFlipsTheTravel", RunMode::Sequential, 1, StepField::Direction,
                  "REMOTE", makeStep(5, 0, 3, 4001, 0, 2), ""},
        FieldCase{"SeqDirectionByIndex", RunMode::Sequential, 0, StepField::Direction, "1",
                  makeStep(1, 1, 19, 20001, 100, -10), ""},
        FieldCase{"SeqDirectionBad", RunMode::Sequential, 0, StepField::Direction, "2",
                  std::nullopt, "“请填入一个在0和1之间的整数。”"},
        FieldCase{"SeqSpeed", RunMode::Sequential, 0, StepField::Speed, "7",
                  makeStep(1, 0, 7, 20001, 100, 10), ""},
        FieldCase{"SeqSpeedZero", RunMode::Sequential, 0, StepField::Speed, "0", std::nullopt,
                  "“请填入一个在1和19之间的整数。”"},
        FieldCase{"SeqTravelKeepsTheSign", RunMode::Sequential, 1, StepField::Travel, "5",
                  makeStep(5, 1, 3, 10000, 0, -5), ""},
        FieldCase{"SeqTravelNegative", RunMode::Sequential, 0, StepField::Travel, "-1",
                  std::nullopt, "“请填入一个在0和2147483647之间的数字。”"},
        FieldCase{"SeqTravelText", RunMode::Sequential, 0, StepField::Travel, "abc",
                  std::nullopt, "请键入一个数。"},
        FieldCase{"SeqTravelTooLong", RunMode::Sequential, 0, StepField::Travel, "2147483647",
                  std::nullopt, "Error:The travel is too long!"},
        FieldCase{"SeqDelay", RunMode::Sequential, 2, StepField::Delay, "16777215",
                  makeStep(1, 0, 10, 2001, 16777215, 1), ""},
        FieldCase{"SeqDelayTooLong", RunMode::Sequential, 2, StepField::Delay, "16777216",
                  std::nullopt, "“请填入一个在0和16777215之间的整数。”"},
        // Sync2: the groups are (@1 @2) (@2 @1) (@2).
        FieldCase{"SyncAddressBreaksAGroup", RunMode::Sync2, 0, StepField::Address, "2",
                  std::nullopt, "这样修改后，第1步所在的同步组不再是@1～@2各一条指令，修改未执行！"},
        FieldCase{"SyncAddressOutsideTheMode", RunMode::Sync2, 4, StepField::Address, "3",
                  std::nullopt, "二维同步只能使用地址为@1、@2的控制器！"},
        FieldCase{"SyncAddressInTheTrailingGroup", RunMode::Sync2, 4, StepField::Address, "1",
                  makeStep(1, 0, 19, 10000, 0, 5), ""},
        FieldCase{"SyncTravel", RunMode::Sync2, 2, StepField::Travel, "0.5",
                  makeStep(2, 1, 19, 1000, 0, -0.5), ""},
        FieldCase{"SyncDelayRefused", RunMode::Sync2, 0, StepField::Delay, "10", std::nullopt,
                  "同步运行时各步没有延时，延时不能修改！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StepEdits, InsertDeleteAndMoveInSequentialMode)
{
    const auto steps = sequential();
    const ProgramStep s = makeStep(9, 0, 1, 11, 0, 0.005);
    // The arguments are the row to insert before, the step and the number of copies; the new
    // selection covers all three copies.
    auto ins = insertSteps(steps, RunMode::Sequential, 1, s, 3);
    ASSERT_TRUE(ins.edit);
    EXPECT_EQ(applied(steps, ins),
              (std::vector<ProgramStep>{steps[0], s, s, s, steps[1], steps[2]}));
    EXPECT_EQ(ins.edit->selectFirst, 1u);
    EXPECT_EQ(ins.edit->selectCount, 3u);

    // Rows may come unsorted and twice: 2, 0, 2 removes rows 0 and 2 once each.
    auto del = removeSteps(steps, RunMode::Sequential, {2, 0, 2});
    ASSERT_TRUE(del.edit);
    EXPECT_EQ(applied(steps, del), (std::vector<ProgramStep>{steps[1]}));
    EXPECT_EQ(del.edit->selectFirst, 0u);
    // The selection stays on a row that is there: the new last one.
    auto last = removeSteps(steps, RunMode::Sequential, {2});
    ASSERT_TRUE(last.edit);
    EXPECT_EQ(last.edit->selectFirst, 1u);
    EXPECT_EQ(last.edit->selectCount, 1u);

    // The two numbers are the first and last row, both included, not a row and a count: rows 0 and
    // 1 go down past row 2.
    auto down = moveSteps(steps, RunMode::Sequential, 0, 1, false);
    ASSERT_TRUE(down.edit);
    EXPECT_EQ(applied(steps, down), (std::vector<ProgramStep>{steps[2], steps[0], steps[1]}));
    EXPECT_EQ(down.edit->selectFirst, 1u);
    // Past either end there is nothing to do, and nothing to say.
    const auto top = moveSteps(steps, RunMode::Sequential, 0, 0, true);
    // No edit and an empty message together mean nothing to do; a refusal has a message.
    EXPECT_FALSE(top.edit);
    EXPECT_TRUE(top.message.empty());
}

TEST(StepEdits, SynchronizedGroupsHoldAfterEveryInsertDeleteAndMove)
{
    const auto steps = sync2();
    const RunMode m = RunMode::Sync2;
    // The step named is the first of the broken group, counted from 1, here the one at row 2.
    const std::string broken3 = "这样修改后，第3步所在的同步组不再是@1～@2各一条指令，修改未执行！";
    // Completing the trailing group, at its end or before its step.
    EXPECT_TRUE(insertSteps(steps, m, 5, makeStep(1, 0, 19, 1, 0, 0), 1).edit);
    EXPECT_TRUE(insertSteps(steps, m, 4, makeStep(1, 0, 19, 1, 0, 0), 1).edit);
    // The adding's message at the end, the group message elsewhere.
    EXPECT_EQ(insertSteps(steps, m, 5, makeStep(2, 0, 19, 1, 0, 0), 1).message,
              "应该编写地址为 @1  的控制器指令！");
    EXPECT_EQ(insertSteps(steps, m, 2, makeStep(2, 0, 19, 1, 0, 0), 1).message, broken3);
    // The address fits, but two copies in a row cannot: in a synchronized mode the cycles must be
    // 1.
    EXPECT_EQ(insertSteps(steps, m, 5, makeStep(1, 0, 19, 1, 0, 0), 2).message,
              "同步运行时，各维指令间隔排放，循环应为1。\n\n整个方案编写完成后，可循环运行，循环可>1。");
    EXPECT_EQ(insertSteps(steps, m, 5, makeStep(3, 0, 19, 1, 0, 0), 1).message,
              "二维同步只能使用地址为@1、@2的控制器！");

    // A whole group goes; one member alone may not.
    const auto del = removeSteps(steps, m, {2, 3});
    ASSERT_TRUE(del.edit);
    EXPECT_EQ(applied(steps, del), (std::vector<ProgramStep>{steps[0], steps[1], steps[4]}));
    // Leaves 1 2, 2 2: the trailing @2 would slide up into the second group.
    EXPECT_EQ(removeSteps(steps, m, {3}).message, broken3);
    EXPECT_TRUE(removeSteps(steps, m, {4}).edit) << "the trailing group may shrink";

    // Within a group any order; a whole group moves past a whole group.
    const auto swap = moveSteps(steps, m, 1, 1, true);
    ASSERT_TRUE(swap.edit);
    EXPECT_EQ(applied(steps, swap)[0], steps[1]);
    const auto group = moveSteps(steps, m, 2, 3, true);
    ASSERT_TRUE(group.edit);
    EXPECT_EQ(applied(steps, group),
              (std::vector<ProgramStep>{steps[2], steps[3], steps[0], steps[1], steps[4]}));
    EXPECT_EQ(group.edit->selectFirst, 0u);
    // Row 3 is an @1; swapped with the trailing @2 it would leave 2 2 in the second group.
    EXPECT_EQ(moveSteps(steps, m, 3, 3, false).message, broken3);
    EXPECT_FALSE(moveSteps(steps, m, 2, 3, false).edit) << "no whole group below";

    // A group's worth of rows that is no group moves by one row.
    const std::vector<ProgramStep> three = {makeStep(1, 0, 19, 1, 0, 1), makeStep(2, 0, 19, 2, 0, 2),
                                            makeStep(1, 0, 19, 3, 0, 3), makeStep(2, 0, 19, 4, 0, 4),
                                            makeStep(1, 0, 19, 5, 0, 5), makeStep(2, 0, 19, 6, 0, 6)};
    // Rows 1 and 2 hold @2 and @1 but belong to two groups, so they move by one row, not by a
    // group's two. The result reads 1 2, 2 1, 1 2, which is still whole groups.
    const auto off = moveSteps(three, m, 1, 2, false);
    ASSERT_TRUE(off.edit) << off.message;
    EXPECT_EQ(off.edit->selectFirst, 2u);
    EXPECT_EQ(applied(three, off), (std::vector<ProgramStep>{three[0], three[3], three[1], three[2],
                                                               three[4], three[5]}));
}

TEST(StepEdits, ABrokenGroupMayBeMendedThoughAnotherStaysBroken)
{
    // A hand-edited file: both groups broken.
    const std::vector<ProgramStep> steps{makeStep(1, 0, 19, 1), makeStep(1, 0, 19, 1),
                                         makeStep(2, 0, 19, 1), makeStep(2, 0, 19, 1)};
    // 1 1, 2 2 becomes 1 2, 2 2: the first group is mended, so the edit passes although the second
    // is still broken.
    EXPECT_TRUE(editField(steps, RunMode::Sync2, 1, StepField::Address, "2", scales()).edit);
    EXPECT_FALSE(editField(steps, RunMode::Sync2, 1, StepField::Speed, "3", scales()).edit)
        << "an edit that mends nothing waits for the broken groups";
    EXPECT_EQ(firstBrokenGroup(steps, RunMode::Sync2), 0u);
}

TEST(StepEdits, EveryEditTakenBackGivesTheExactStepsAndFileBytes)
{
    const auto steps = sync2();
    const std::string bytes = programFileText(steps);
    // One edit of each kind. The removal takes rows that are not all adjacent, 0, 1 and 4, so
    // undoing it must put each back in its own place.
    for (const EditOutcome& o :
         {editField(steps, RunMode::Sync2, 2, StepField::Travel, "7.25", scales()),
          insertSteps(steps, RunMode::Sync2, 5, makeStep(1, 1, 4, 99, 0, -0.1), 1),
          removeSteps(steps, RunMode::Sync2, {0, 1, 4}),
          moveSteps(steps, RunMode::Sync2, 0, 3, false)}) {
        if (!o.edit) {
            // The group move down has no whole group below it.
            EXPECT_TRUE(o.message.empty()) << o.message;
            continue;
        }
        auto after = applied(steps, o);
        // Without a real change the comparison after revertEdit would prove nothing.
        EXPECT_NE(after, steps);
        revertEdit(after, *o.edit);
        EXPECT_EQ(after, steps);
        EXPECT_EQ(programFileText(after), bytes);
    }
}

// Through the panel: the counters, listing, buttons and group bookkeeping
// follow every applied edit; nothing changes while a program runs.
struct TableFixture : ::testing::Test {
    // Declared before table, which is built from rig.ctrl: members are initialized in this order.
    Rig rig;
    TableEditing table = tableEditing(rig.ctrl);
    void SetUp() override
    {
        rig.connect();
        rig.view.select(StageTypeList, StageKvtA);
        rig.type(ResolutionEdit, "0.001");
        pick(1);
    }
    // Sets the list and the panel's own state together, so that both name the same address. List
    // rows count from 0: @3 is row 2.
    void pick(int address)
    {
        rig.view.select(AddressList, address - 1);
        rig.ctrl.panel.addressIndex = address - 1;
        rig.ctrl.panel.selectedAddress = static_cast<std::uint8_t>(address);
    }
    // Puts the steps straight into the program instead of adding them one by one, so
    // markTrailingGroup has to work out the open group afterwards, from the new steps and the mode
    // set above it.
    void load(RunMode m, std::vector<ProgramStep> steps)
    {
        rig.ctrl.progState.runMode = m;
        rig.ctrl.progState.autoSequence = m == RunMode::Sequential ? 0 : 1;
        rig.ctrl.program.replace(std::move(steps));
        markTrailingGroup(rig.ctrl.program, rig.ctrl.progState);
    }
};

TEST_F(TableFixture, InsertFromThePanelLikeAddingThenUndoAndRedo)
{
    load(RunMode::Sync2, sync2());
    // The slot is the address: the trailing @2 has been written and its group still lacks @1.
    EXPECT_EQ(rig.ctrl.progState.syncGroupWritten[2], 1);
    pick(1);
    rig.type(TravelEdit, "2.5");
    // Any value but 0 will do, so that the reset of the count checked below can be seen.
    rig.ctrl.panel.doneCount = 3;
    const auto e = table.insertFromPanel(4);  // before the trailing @2
    ASSERT_TRUE(e);
    // insertFromPanel only prepares the edit; apply with true carries it out, and with false takes
    // the same edit back.
    ASSERT_TRUE(table.apply(*e, true));
    const auto& p = rig.ctrl.program;
    ASSERT_EQ(p.count(), 6u);
    EXPECT_EQ(p.step(4), makeStep(1, 0, 19, 5000, 0, 2.5));
    EXPECT_EQ(rig.ctrl.progState.syncGroupWritten, (std::array<int, 5>{}))
        << "the groups are whole again";
    EXPECT_EQ(rig.view.texts[TotalEdit], "6");
    EXPECT_EQ(rig.view.texts[DoneEdit], "0");
    EXPECT_EQ(rig.view.texts[LogEdit], programListing(p, true));
    for (int id : {RunButton, DeleteButton, ClearButton, SaveButton}) EXPECT_TRUE(rig.view.on(id));

    ASSERT_TRUE(table.apply(*e, false));
    EXPECT_EQ(p.steps(), sync2());
    EXPECT_EQ(rig.ctrl.progState.syncGroupWritten[2], 1);
    EXPECT_EQ(rig.view.texts[TotalEdit], "5");

    // An address outside @1..@2: the adding's own message, before any word
    // on the travel.
    pick(3);
    rig.type(TravelEdit, "4000000");  // too long a travel at this resolution
    EXPECT_FALSE(table.insertFromPanel(4));
    EXPECT_EQ(rig.view.lastMessage(), "二维同步只能使用地址为@1、@2的控制器！");
    rig.type(TravelEdit, "2.5");

    // A second @1 in the trailing group: the adding's own message.
    pick(2);
    // Row 5 is the end of the list; the trailing group has its @2, so @1 is the address still
    // wanted.
    EXPECT_FALSE(table.insertFromPanel(5));
    EXPECT_EQ(rig.view.lastMessage(), "应该编写地址为 @1  的控制器指令！");
    EXPECT_EQ(p.steps(), sync2());
}

TEST_F(TableFixture, InsertTakesTheCyclesInSequentialModeAndDeletingAllDisablesTheButtons)
{
    load(RunMode::Sequential, sequential());
    rig.type(CyclesEdit, "2");
    rig.type(DelayEdit, "40");
    const auto e = table.insertFromPanel(0);
    ASSERT_TRUE(e);
    table.apply(*e, true);
    EXPECT_EQ(rig.ctrl.program.count(), 5u);
    // Row 1 is the second copy. The travel was not typed in this test, so 10 is what the panel
    // held; the typed delay of 40 is in the step.
    EXPECT_EQ(rig.ctrl.program.step(1), makeStep(1, 0, 19, 20000, 40, 10));
    // The cycles fall back to 1, so a later insert makes one copy unless they are typed again.
    EXPECT_EQ(rig.view.texts[CyclesEdit], "1");

    const auto all = table.remove({0, 1, 2, 3, 4});
    ASSERT_TRUE(all);
    table.apply(*all, true);
    EXPECT_TRUE(rig.ctrl.program.empty());
    for (int id : {RunButton, DeleteButton, ClearButton, SaveButton}) EXPECT_FALSE(rig.view.on(id));

    rig.type(CyclesEdit, "0");
    EXPECT_FALSE(table.insertFromPanel(0));
    EXPECT_EQ(rig.view.lastMessage(), "“请填入一个在1和10000之间的整数。”");
}

TEST_F(TableFixture, NothingChangesWhileAProgramRuns)
{
    load(RunMode::Sequential, sequential());
    // Prepared before the run starts, so that apply has a ready edit to refuse below.
    const auto e = table.editField(0, StepField::Speed, "3");
    ASSERT_TRUE(e);
    rig.press(RunButton);
    ASSERT_TRUE(rig.ctrl.engine.running());
    rig.view.messages.clear();
    EXPECT_FALSE(table.editField(0, StepField::Speed, "3"));
    EXPECT_FALSE(table.insertFromPanel(0));
    EXPECT_FALSE(table.remove({0}));
    EXPECT_FALSE(table.move({1}, true));
    EXPECT_FALSE(table.apply(*e, true));
    EXPECT_EQ(rig.ctrl.program.steps(), sequential());
    ASSERT_EQ(rig.view.messages.size(), 5u);
    EXPECT_EQ(rig.view.lastMessage(), "方案正在运行，运行结束后才能修改方案！");
}

TEST_F(TableFixture, OnlyAdjacentRowsMove)
{
    load(RunMode::Sequential, sequential());
    // Row 1 is missing between them. Here the rows come as a list, while moveSteps takes a first
    // and a last row.
    EXPECT_FALSE(table.move({0, 2}, false));
    EXPECT_EQ(rig.view.lastMessage(), "只能移动相邻的几行，请重新选择！");
}

}  // namespace
}  // namespace kvt::test

namespace kvt::test {
namespace {

// A plot never gets more points than it has columns of pixels, and keeps
// every column's extremes, so no move disappears from the picture.
TEST(ProgramPathDecimation, KeepsEachColumnsLowestAndHighestPointInOrder)
{
    std::vector<PathPoint> saw;
    // 1001 points over 10 s, about 20 for each of the 50 columns; the heights repeat after 70
    // points, so the extremes fall at different places in the columns.
    for (int i = 0; i <= 1000; ++i) saw.push_back({i * 0.01, (i % 10) * 1.0 - (i % 7)});
    const auto kept = decimated(saw, 10.0, 50);
    // Two points for each column, plus the first and the last: 102 at most.
    EXPECT_LE(kept.size(), 2u * 50 + 2);
    EXPECT_EQ(kept.front(), saw.front());
    EXPECT_EQ(kept.back(), saw.back());
    for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_LE(kept[i - 1].seconds, kept[i].seconds);
    // Every column of 0.2 s keeps its extremes.
    for (int column = 0; column < 50; ++column) {
        // Starting values far outside the heights, which lie between -6 and 9, so the first point
        // in a column replaces both.
        double lo = 1e9, hi = -1e9, keptLo = 1e9, keptHi = -1e9;
        for (const auto& p : saw)
            if (p.seconds > 0 && p.seconds < 10 && static_cast<int>(std::floor(p.seconds / 0.2)) == column) {
                lo = std::min(lo, p.position);
                hi = std::max(hi, p.position);
            }
        for (const auto& p : kept)
            if (p.seconds > 0 && p.seconds < 10 && static_cast<int>(std::floor(p.seconds / 0.2)) == column) {
                keptLo = std::min(keptLo, p.position);
                keptHi = std::max(keptHi, p.position);
            }
        EXPECT_EQ(keptLo, lo) << column;
        EXPECT_EQ(keptHi, hi) << column;
    }
    // Few points stay as they are.
    const std::vector<PathPoint> few(saw.begin(), saw.begin() + 20);
    // All twenty lie within the first 0.2 s, one column, and none is dropped: a list this short is
    // returned whole.
    EXPECT_EQ(decimated(few, 10.0, 50), few);
}

}  // namespace
}  // namespace kvt::test
