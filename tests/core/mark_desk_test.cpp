// Named positions on the panel: saving the positions it keeps, going to one
// on the simulated bus (one address after another, or one synchronized
// group), a "go to" inserted into the program, and files that are refused.
#include <gtest/gtest.h>

#include <fstream>

#include "base/mark_texts.h"
#include "program/program_path.h"
#include "rig/sim_rig.h"
#include "rig/temp_dir.h"

namespace kvt::test {
namespace {

using Lines = std::vector<std::string>;

// @1 and @2: translation stages at 1 mm a pulse (a travel t is trunc(2t)+1
// counts), known at 3 mm.
struct Marks : ::testing::Test {
    SimRig rig;
    MarkDesk& desk = rig.ctrl.marks;

    void SetUp() override
    {
        rig.bus.setTimeScale(0);
        rig.connect();
        for (int a = 1; a <= 2; ++a) {
            AddressRecord& r = rig.ctrl.records.ofAddress(a);
            r.stageType = r.summedStageType = StageKvtA;
            r.resolution = r.summedResolution = 1;
            r.deviceAddressCode = a - 1;
            place(a, 3);
        }
        rig.view.select(StageTypeList, StageKvtA);
        rig.type(ResolutionEdit, "1");
        rig.ctrl.panel.stepResolution = 1;
        rig.view.messages.clear();
    }
    void place(int address, double at, PositionTrust trust = PositionTrust::Known)
    {
        AddressRecord& r = rig.ctrl.records.ofAddress(address);
        r.position = at;
        r.trust = trust;
    }
    double at(int address) { return rig.ctrl.records.ofAddress(address).position; }
    std::string frame(int address, char letter, int a1, int a2 = 0)
    {
        return hex(frameOf({'@', address, letter, 0, a1, a2, 0, 0}));
    }
    Lines framesSince(std::size_t from)
    {
        const Lines all = rig.frames();
        return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
    }
};

TEST_F(Marks, SavesKnownPositionsOnlyAndAsksBeforeReplacing)
{
    place(1, 3, PositionTrust::Unknown);
    EXPECT_EQ(desk.save("sample A", {2, 1}, true), MarkDesk::Saved::Refused);
    EXPECT_EQ(rig.view.lastMessage(), "@1的位置未知，不能记为位置点。请先复位或显示置零。");
    EXPECT_EQ(desk.save("  ", {1}, true), MarkDesk::Saved::Refused);
    EXPECT_EQ(rig.view.lastMessage(), "请输入位置点的名称。");

    place(1, 12.5, PositionTrust::Restored);  // vouched for enough to come back to
    EXPECT_EQ(desk.save(" sample A ", {2, 1}, true), MarkDesk::Saved::Added);
    auto& stored = rig.profile.values[kMarksSection];
    EXPECT_EQ(stored["Mark0"], "sample A\t@1=12.5 mm\t@2=3 mm");
    EXPECT_EQ(stored["Count"], "1");

    place(1, 7);
    rig.view.answers = {false};
    EXPECT_EQ(desk.save("sample A", {1}, true), MarkDesk::Saved::Refused);
    ASSERT_EQ(rig.view.questions.size(), 1u);
    EXPECT_EQ(rig.view.questions[0].first, "位置点“sample A”已存在，要替换吗？");
    EXPECT_EQ(stored["Mark0"], "sample A\t@1=12.5 mm\t@2=3 mm");
    rig.view.answers = {true};
    EXPECT_EQ(desk.save("sample A", {1}, true), MarkDesk::Saved::Replaced);
    EXPECT_EQ(stored["Mark0"], "sample A\t@1=7 mm");
    // stagectl replaces without a question and says so itself.
    EXPECT_EQ(desk.save("sample A", {1, 2}, false), MarkDesk::Saved::Replaced);
    EXPECT_EQ(rig.view.questions.size(), 2u);
}

// Saved at @1 = 3, @2 = 3; then @1 stands at 1. A count goes half the
// resolution (0.5 here) and the panel keeps where the counts end: 3.5.
TEST_F(Marks, GoesThereOneAddressAfterAnotherOrAsOneGroup)
{
    ASSERT_EQ(desk.save("A", {1, 2}, true), MarkDesk::Saved::Added);
    const int sp = rig.ctrl.panel.speedIndex;
    const Lines alone = {frame(1, 'D', 0), frame(1, 'S', sp), frame(1, 'P', 5), frame(1, 'G', 0)};
    const struct {
        RunMode mode;
        double from2;
        Lines frames;
        std::int64_t counts2;
        double at2;
    } cases[] = {
        // No step for @2, which is there.
        {RunMode::Sequential, 3, alone, 0, 3},
        // A group needs a step from @2 too, and any count would move it: @1 goes alone.
        {RunMode::Sync2, 3, alone, 0, 3},
        {RunMode::Sync2, 2,
         {frame(1, 'D', 0), frame(1, 'S', sp), frame(1, 'P', 5), frame(1, 'G', 1),
          frame(2, 'D', 0), frame(2, 'S', sp), frame(2, 'P', 3), frame(2, 'G', 1),
          frame(0, 'G', 0)},
         3, 3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        place(1, 1);
        place(2, c.from2);
        rig.view.messages.clear();
        const std::int64_t pulses1 = rig.position(1), pulses2 = rig.position(2);
        const std::size_t from = rig.frames().size();
        ASSERT_TRUE(desk.goTo("A", c.mode)) << rig.view.lastMessage();
        rig.advance(10000);
        EXPECT_EQ(framesSince(from), c.frames);
        EXPECT_EQ(rig.position(1) - pulses1, 5);
        EXPECT_EQ(rig.position(2) - pulses2, c.counts2);
        EXPECT_DOUBLE_EQ(at(1), 3.5);
        EXPECT_DOUBLE_EQ(at(2), c.at2);
        EXPECT_FALSE(rig.ctrl.engine.running());
    }
    place(1, 3);
    place(2, 3);
    // There already: nothing is sent.
    const std::size_t from = rig.frames().size();
    EXPECT_FALSE(desk.goTo("A", RunMode::Sequential));
    EXPECT_EQ(rig.view.lastMessage(), "已在位置点“A”，无需移动。");
    EXPECT_FALSE(desk.goTo("B", RunMode::Sequential));
    EXPECT_EQ(rig.view.lastMessage(), "没有名为“B”的位置点。");
    EXPECT_EQ(rig.frames().size(), from);
}

TEST_F(Marks, GoingFromAnUnknownPositionIsAskedAndLimitsStillHold)
{
    ASSERT_EQ(desk.save("A", {1, 2}, true), MarkDesk::Saved::Added);
    place(1, 1, PositionTrust::Unknown);
    const std::size_t from = rig.frames().size();
    rig.view.answers = {false};
    EXPECT_FALSE(desk.goTo("A", RunMode::Sequential));
    ASSERT_EQ(rig.view.questions.size(), 1u);
    EXPECT_EQ(rig.view.questions[0].first, "@1的位置未知，按记下的位置计算的移动可能不对，仍要前往吗？");
    EXPECT_EQ(rig.frames().size(), from);

    place(1, 1);
    place(2, 0);
    rig.ctrl.records.ofAddress(2).limits = {-1.0, 2.0};
    EXPECT_FALSE(desk.goTo("A", RunMode::Sequential));
    EXPECT_EQ(rig.view.lastMessage(), "移动未执行：@2将到达3.5 mm，超出上限2 mm。");
    EXPECT_EQ(rig.frames().size(), from);
}

// Steps @1 +2, @2 +1, @1 -1 from @1 = 1, @2 = 3; "A" is @1 = 5, @2 = 3. A
// count goes 0.5: the go-to reaches 5.5 and 2.5, where its counts end.
TEST_F(Marks, InsertsAGoToFromThePositionsPlannedAtTheRow)
{
    place(1, 5);
    ASSERT_EQ(desk.save("A", {1, 2}, true), MarkDesk::Saved::Added);
    place(1, 1);
    auto step = [](int address, double travel) {
        ProgramStep s;
        s.address = static_cast<std::uint8_t>(address);
        s.speedIndex = 10;
        s.direction = travel < 0 ? 1 : 0;
        s.signedTravel = travel;
        return s;
    };
    for (const ProgramStep& s : {step(1, 2), step(2, 1), step(1, -1)}) rig.ctrl.program.append(s);
    TableEditing table = tableEditing(rig.ctrl);

    const auto e = desk.insertion(2, "A");
    ASSERT_TRUE(e) << rig.view.lastMessage();
    ASSERT_TRUE(table.apply(*e, true));
    const auto& steps = rig.ctrl.program.steps();
    ASSERT_EQ(steps.size(), 5u);
    // Planned at row 2: @1 at 3, @2 at 4.
    EXPECT_EQ(steps[2].address, 1);
    EXPECT_DOUBLE_EQ(steps[2].signedTravel, 2.5);
    EXPECT_EQ(steps[2].direction, 0);
    EXPECT_EQ(steps[2].pulseValue(), 5u);
    EXPECT_EQ(steps[3].address, 2);
    EXPECT_DOUBLE_EQ(steps[3].signedTravel, -1.5);
    EXPECT_EQ(steps[3].direction, 1);
    EXPECT_EQ(steps[3].pulseValue(), 3u);
    // The plot (positions from each address's start): at the mark after the
    // go-to, then the last step from there.
    const RunEstimate est = estimateRun(steps, RunMode::Sequential, 1);
    const ProgramPath path = programPath(steps, est, axisScales(rig.ctrl.records));
    ASSERT_EQ(path.axes.size(), 2u);
    const double afterGoTo = static_cast<double>(est.stepEndUs(3)) / 1e6;
    EXPECT_DOUBLE_EQ(1 + positionAt(path.axes[0], afterGoTo), 5.5);
    EXPECT_DOUBLE_EQ(3 + positionAt(path.axes[1], afterGoTo), 2.5);
    EXPECT_DOUBLE_EQ(1 + positionAt(path.axes[0], path.totalSeconds), 4.5);
    EXPECT_DOUBLE_EQ(3 + positionAt(path.axes[1], path.totalSeconds), 2.5);
    // Where the program starts, "B" needs no step.
    ASSERT_EQ(desk.save("B", {1, 2}, true), MarkDesk::Saved::Added);
    EXPECT_FALSE(desk.insertion(0, "B"));
    EXPECT_EQ(rig.view.lastMessage(), "已在位置点“B”，无需移动。");

    ASSERT_TRUE(table.apply(*e, false));
    EXPECT_EQ(rig.ctrl.program.count(), 3u);
}

TEST_F(Marks, ASynchronizedProgramTakesAWholeGroupAtAGroupsStart)
{
    ASSERT_EQ(desk.save("both", {1, 2}, true), MarkDesk::Saved::Added);
    ASSERT_EQ(desk.save("one", {1}, true), MarkDesk::Saved::Added);
    rig.ctrl.progState.runMode = RunMode::Sync2;
    ProgramStep s;
    s.speedIndex = 10;
    for (int a : {1, 2}) {
        s.address = static_cast<std::uint8_t>(a);
        s.signedTravel = 1;
        rig.ctrl.program.append(s);
    }
    EXPECT_FALSE(desk.insertion(1, "both"));
    EXPECT_EQ(rig.view.lastMessage(), "同步方案中，只能在一组的开头（第1步之前）插入。");
    EXPECT_FALSE(desk.insertion(0, "one"));
    EXPECT_EQ(rig.view.lastMessage(), "同步方案中，位置点的地址须正好是@1、@2。");
    const auto e = desk.insertion(2, "both");
    ASSERT_TRUE(e) << rig.view.lastMessage();
    ASSERT_EQ(e->splices.size(), 1u);
    const auto& group = e->splices[0].inserted;
    ASSERT_EQ(group.size(), 2u);
    // Back 1 each: 3 counts of 0.5.
    EXPECT_DOUBLE_EQ(group[0].signedTravel, -1.5);
    EXPECT_DOUBLE_EQ(group[1].signedTravel, -1.5);
}

TEST_F(Marks, AMalformedFileChangesNothingAndAGoodOneMerges)
{
    TempDir dir;
    ASSERT_EQ(desk.save("A", {1}, true), MarkDesk::Saved::Added);
    const auto before = rig.profile.values;
    {
        std::ofstream(dir.file("bad.txt")) << "StageCtrl named positions 1\nB\t@2=1 mm\nC\t@2=x\n";
    }
    EXPECT_FALSE(desk.importFrom(dir.file("bad.txt")));
    EXPECT_EQ(rig.view.lastMessage(), "位置点文件第3行：无法识别“@2=x”，应为如“@1=12.5 mm”");
    EXPECT_EQ(desk.marks().all().size(), 1u);
    EXPECT_EQ(rig.profile.values, before);
    EXPECT_FALSE(desk.importFrom(dir.file("missing.txt")));
    EXPECT_NE(rig.view.lastMessage().find("missing.txt"), std::string::npos);

    {
        std::ofstream(dir.file("good.txt")) << "StageCtrl named positions 1\nB\t@2=1 mm\nA\t@1=9 mm\n";
    }
    EXPECT_EQ(desk.importFrom(dir.file("good.txt")), "已导入2个位置点，其中1个替换了同名的位置点。");
    ASSERT_EQ(desk.exportTo(dir.file("out.txt")), "已导出2个位置点。");
    EXPECT_EQ(slurp(dir.file("out.txt")), "StageCtrl named positions 1\nA\t@1=9 mm\nB\t@2=1 mm\n");
    EXPECT_FALSE(desk.exportTo(dir.file("no/such/folder.txt")));
    EXPECT_NE(rig.view.lastMessage().find("无法保存"), std::string::npos);
}

// The list holds exactly its maximum: the last one is saved and comes back
// from the profile and a file; one more is refused with its message, whether
// saved, imported or in the file, and changes nothing.
TEST_F(Marks, HoldsExactlyItsMaximumAndRefusesOneMore)
{
    TempDir dir;
    for (std::size_t i = 0; i + 1 < kMaxMarks; ++i)
        ASSERT_EQ(desk.save("m" + std::to_string(i), {1}, false), MarkDesk::Saved::Added) << i;
    ASSERT_EQ(desk.save("last", {1, 2}, false), MarkDesk::Saved::Added) << "the maximum itself";
    const std::string full = "位置点太多（最多" + std::to_string(kMaxMarks) + "个），未保存。";
    rig.view.messages.clear();
    EXPECT_EQ(desk.save("one more", {1}, false), MarkDesk::Saved::Refused);
    EXPECT_EQ(rig.view.messages, Lines{full});
    EXPECT_EQ(desk.save("last", {2}, false), MarkDesk::Saved::Replaced) << "a name kept may still be replaced";
    ASSERT_EQ(desk.marks().all().size(), kMaxMarks);

    // The next start reads every one of them, the last too.
    NamedPositions again;
    again.load(rig.profile);
    EXPECT_EQ(again.all(), desk.marks().all());

    // A file of the maximum reads back whole; one line more is refused by its number.
    ASSERT_TRUE(desk.exportTo(dir.file("all.txt")));
    const std::string all = slurp(dir.file("all.txt"));
    const MarksImport back = parseMarksFile(all);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.list, desk.marks().all());
    const MarksImport over = parseMarksFile(all + "extra\t@1=1 mm\n");
    EXPECT_EQ(over.error, "位置点文件第" + std::to_string(kMaxMarks + 2) + "行：" + full);
    EXPECT_TRUE(over.list.empty());

    // Importing one new name into the full list: refused whole.
    {
        std::ofstream(dir.file("one.txt")) << "StageCtrl named positions 1\nlast\t@1=5 mm\nnew\t@1=1 mm\n";
    }
    const auto before = rig.profile.values;
    const auto kept = desk.marks().all();
    rig.view.messages.clear();
    EXPECT_FALSE(desk.importFrom(dir.file("one.txt")));
    EXPECT_EQ(rig.view.messages, Lines{full});
    EXPECT_EQ(desk.marks().all(), kept);
    EXPECT_EQ(rig.profile.values, before);
}

}  // namespace
}  // namespace kvt::test
