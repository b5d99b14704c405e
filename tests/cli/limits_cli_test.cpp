// stagectl against stagesim: travel limits kept in the profile, a move that
// would leave them refused before its first motion frame, a position nobody
// vouches for needing --yes, and the stage reset and display zero that make
// a position known.
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program/program_file.h"
#include "stagectl_process.h"

namespace kvt::test {
namespace {

// Frames that move a stage: direction, speed, pulses, start.
int motionFrames(const Outcome& o)
{
    return static_cast<int>(std::count_if(o.lines.begin(), o.lines.end(), [](const std::string& l) {
        if (l.rfind("> ", 0) != 0 || l.size() < 14) return false;
        const std::string letter = l.substr(14, 2);
        return letter == "44" || letter == "53" || letter == "50" || letter == "47";
    }));
}

bool has(const Outcome& o, const std::string& line)
{
    return std::find(o.lines.begin(), o.lines.end(), line) != o.lines.end();
}

TEST(StagectlLimits, RefuseBeforeTheFirstFrameAndYesMovesTheUnknown)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--time-scale"), QStringLiteral("0")}));
    QTemporaryDir dir;
    const std::vector<std::string> common = {"--port", sim.path, "--verbose", "--profile",
                                             dir.filePath("p.ini").toStdString()};
    auto call = [&](std::vector<std::string> args, bool yes = false) {
        args.insert(args.begin(), common.begin(), common.end());
        if (yes) args.insert(args.begin(), "--yes");
        return stagectl(args);
    };
    // Seven steps of 1 mm up and one of 6 mm down on @1: its peak, at step 7,
    // rises by 1 mm each cycle.
    std::vector<ProgramStep> steps(8);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].address = 1;
        steps[i].speedIndex = 19;
        steps[i].direction = i < 7 ? 0 : 1;
        steps[i].setPulseValue(i < 7 ? 1000 : 6000);
        steps[i].signedTravel = i < 7 ? 1 : -6;
    }
    const std::string program = dir.filePath("peak.sc1").toStdString();
    ASSERT_FALSE(writeProgramFile(program, steps));

    for (const char* a : {"1", "2"}) ASSERT_EQ(call({"stage", a, "0"}).code, 0);
    Outcome o = call({"limits", "1", "-5", "7.5"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.lines, std::vector<std::string>{"limits: @1 -5 ～ 7.5 mm"});
    EXPECT_EQ(call({"limits", "1", "8", "-5"}).code, 2);
    EXPECT_EQ(call({"limits", "1"}).lines, std::vector<std::string>{"limits: @1 -5 ～ 7.5 mm"});

    // Nobody vouches for @1's position yet.
    o = call({"jog", "1", "--travel", "1"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(motionFrames(o), 0) << joined(o.lines);
    EXPECT_EQ(o.lines.back(), "question: @1的位置未知，限位无法检查，仍要移动吗？ -> no");

    o = call({"reset", "1"});
    ASSERT_EQ(o.code, 0) << joined(o.lines) << o.err;
    EXPECT_EQ(motionFrames(o), 4);
    EXPECT_TRUE(has(o, "position: 0 mm (known)")) << joined(o.lines);
    // The next process finds it restored from the clean shutdown.
    EXPECT_EQ(call({"position", "1"}).lines, std::vector<std::string>{"position: 0 mm (restored)"});

    o = call({"jog", "1", "--travel", "30"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(motionFrames(o), 0);
    EXPECT_EQ(o.lines.back(), "message: 点动未执行：@1将到达30 mm，超出上限7.5 mm。");

    o = call({"run", program, "--cycles", "2"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(motionFrames(o), 0);
    EXPECT_EQ(o.lines.back(), "message: 方案未运行：第2次循环的第7步，@1将到达8 mm，超出上限7.5 mm。");
    o = call({"run", program});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_GT(motionFrames(o), 8);  // a start for each step, settings only where they change
    EXPECT_TRUE(has(o, "message: 方案执行完毕!")) << joined(o.lines);

    // @2 has limits and no known position: --yes moves it unchecked.
    ASSERT_EQ(call({"limits", "2", "-", "5"}).code, 0);
    o = call({"jog", "2", "--travel", "1"}, true);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(motionFrames(o), 4);
    EXPECT_EQ(call({"position", "2"}).lines, std::vector<std::string>{"position: 1 mm (unknown)"});
    EXPECT_EQ(call({"position", "2", "confirm"}).code, 1);
    o = call({"zero", "2"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_TRUE(has(o, "position: 0 mm (known)")) << joined(o.lines);
    ASSERT_EQ(call({"limits", "2", "off"}).lines, std::vector<std::string>{"limits: @2 none"});

    o = call({"position", "1", "confirm"});
    EXPECT_EQ(o.lines, std::vector<std::string>{"position: 1 mm (known)"});
    o = call({"status"});
    EXPECT_TRUE(has(o, "@1 1 mm (restored)  -5 ～ 7.5 mm  KVT-ASeries")) << joined(o.lines);
}

}  // namespace
}  // namespace kvt::test
