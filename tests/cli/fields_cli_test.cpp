// A session's command runs on its own values: what an earlier command typed
// into the panel's fields (a direction, cycles, a delay, a speed) is not used
// by the next one, which means what the same one-shot command means.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "cli/stagectl_process.h"

namespace kvt {
namespace {

using test::joined;
using test::qargs;
using test::splitLines;

TEST(SessionFields, ACommandLeavesNothingTypedForTheNext)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral(STAGECTL_PATH),
            qargs({"--port", "sim", "--verbose", "--profile", dir.filePath("p.ini").toStdString(), "session"}));
    ASSERT_TRUE(p.waitForStarted(5000));
    p.write("stage 1 2\n"
            "zero 1\n"
            "jog 1 --travel 0.5 --dir 1 --speed 12 --cycles 2 --delay 5\n"
            "jog 1 --travel 0.25\n"
            "position 1\n"
            "quit\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::vector<std::string> lines = splitLines(p.readAllStandardOutput());
    // The second jog: forward, once, at the speed the read left (10), no delay;
    // 0.25 mm at 0.00125 mm is 401 counts.
    std::vector<std::string> second;
    int jogs = 0;
    for (const std::string& l : lines) {
        if (l.rfind("> ", 0) != 0) continue;
        if (l.size() > 16 && l.compare(14, 2, "44") == 0) ++jogs;  // a direction frame starts each jog
        if (jogs >= 2) second.push_back(l);
    }
    EXPECT_EQ(second, (std::vector<std::string>{"> 11 11 40 01 44 00 00 00 00 00", "> 11 11 40 01 53 00 0A 00 00 00",
                                                "> 11 11 40 01 50 00 91 01 00 00", "> 11 11 40 01 47 00 00 00 00 00"}))
        << joined(lines);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "position: -0.75 mm (known)"), lines.end()) << joined(lines);
    EXPECT_EQ(p.exitCode(), 0) << joined(lines);
}

}  // namespace
}  // namespace kvt
