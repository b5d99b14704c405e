// stagectl moveto against stagesim: the frames of a jog of the difference,
// the position the pulses reach and the note when it is not the target, the
// question about an unknown position, the limits, and the same in a session.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stagectl_process.h"

namespace kvt::test {
namespace {

using Lines = std::vector<std::string>;

Lines framesOf(const Outcome& o)
{
    Lines f;
    for (const std::string& l : o.lines)
        if (l.rfind("> ", 0) == 0) f.push_back(l);
    return f;
}

// Frames that move a stage: direction, speed, pulses, start.
int motionFrames(const Outcome& o)
{
    const Lines f = framesOf(o);
    return static_cast<int>(std::count_if(f.begin(), f.end(), [](const std::string& l) {
        const std::string letter = l.size() >= 16 ? l.substr(14, 2) : "";
        return letter == "44" || letter == "53" || letter == "50" || letter == "47";
    }));
}

bool has(const Outcome& o, const std::string& line)
{
    return std::find(o.lines.begin(), o.lines.end(), line) != o.lines.end();
}

TEST(StagectlMoveTo, FramesPositionRoundingUnknownAndLimits)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--time-scale"), QStringLiteral("0")}));
    QTemporaryDir dir;
    const Lines common = {"--port", sim.path, "--verbose", "--profile", dir.filePath("p.ini").toStdString()};
    auto call = [&](Lines args, bool yes = false) {
        args.insert(args.begin(), common.begin(), common.end());
        if (yes) args.insert(args.begin(), "--yes");
        return stagectl(args);
    };
    ASSERT_EQ(call({"stage", "1", "0"}).code, 0);

    Outcome o = call({"moveto", "1", "2.5"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(motionFrames(o), 0) << joined(o.lines);
    EXPECT_EQ(o.lines.back(), "question: @1的位置未知，要从显示的位置0 mm移动到2.5 mm吗？ -> no");

    o = call({"moveto", "1", "2.5"}, true);
    ASSERT_EQ(o.code, 0) << joined(o.lines) << o.err;
    EXPECT_EQ(motionFrames(o), 4);
    EXPECT_TRUE(has(o, "message: @1已移动到2.5 mm。")) << joined(o.lines);
    EXPECT_EQ(o.lines.back(), "position: 2.5 mm (unknown)");

    ASSERT_EQ(call({"zero", "1"}).code, 0);
    // 0.0012 mm is 2.4 counts of 0.0005 mm: the jog's count, 3, ends at 0.0015 mm.
    o = call({"moveto", "1", "0.0012"});
    ASSERT_EQ(o.code, 0) << joined(o.lines) << o.err;
    EXPECT_TRUE(has(o, "message: @1已移动到0.0015 mm，不是目标0.0012 mm：行程只能是整数个脉冲（每个脉冲0.0005 mm）。"))
        << joined(o.lines);
    EXPECT_TRUE(has(o, "position: 0.0015 mm (restored)"));  // kept from the last process
    EXPECT_EQ(o.lines.back(), "rounded: the pulses reach 0.0015 mm, not 0.0012 mm (one pulse 0.0005 mm)");

    o = call({"moveto", "1", "0.0015"});
    EXPECT_EQ(o.code, 0) << joined(o.lines) << o.err;
    EXPECT_EQ(motionFrames(o), 0);
    EXPECT_TRUE(has(o, "message: @1已在0.0015 mm，未发送指令。")) << joined(o.lines);

    ASSERT_EQ(call({"limits", "1", "-5", "5"}).code, 0);
    o = call({"moveto", "1", "6"});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(motionFrames(o), 0);
    EXPECT_EQ(o.lines.back(), "message: 移动未执行：@1将到达6 mm，超出上限5 mm。");

    // Down by 1.0015 mm: exactly what a jog of that travel toward LOCAL sends.
    o = call({"moveto", "1", "-1"});
    ASSERT_EQ(o.code, 0) << joined(o.lines) << o.err;
    const Outcome jog = call({"jog", "1", "--travel", "1.0015", "--dir", "1"});
    ASSERT_EQ(jog.code, 0) << joined(jog.lines) << jog.err;
    EXPECT_EQ(framesOf(o), framesOf(jog));
    EXPECT_EQ(o.lines.back(), "position: -1 mm (restored)");

    // A session: the same words, the port kept open between them.
    QProcess session;
    QStringList args;
    for (const std::string& a : common) args << QString::fromStdString(a);
    args << QStringLiteral("session");
    session.start(QStringLiteral(STAGECTL_PATH), args);
    ASSERT_TRUE(session.waitForStarted(5000));
    session.write("moveto 1 1.5\nmoveto 1 x\nposition 1\nquit\n");
    session.closeWriteChannel();
    ASSERT_TRUE(session.waitForFinished(60000));
    const std::string out = session.readAllStandardOutput().toStdString();
    EXPECT_NE(out.find("message: @1已移动到1.5 mm。"), std::string::npos) << out;
    EXPECT_NE(out.find("position: 1.5 mm (restored)"), std::string::npos) << out;
    EXPECT_NE(out.find("X must be a number"), std::string::npos) << out;
}

}  // namespace
}  // namespace kvt::test
