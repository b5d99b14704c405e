// stagectl pattern: the serpentine written as a program file with no
// port opened (each address's resolution from its stage in the profile),
// a synchronized one run on stagesim, and what cannot be written refused
// with why.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "program/program_file.h"
#include "stagectl_process.h"

namespace kvt::test {
namespace {

TEST(StagectlPattern, WritesTheFileWithoutAPortThatRunsOnStagesim)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--time-scale"), QStringLiteral("0")}));
    QTemporaryDir dir;
    const std::string profile = dir.filePath("p.ini").toStdString();
    const std::string grid = dir.filePath("grid.sc1").toStdString();
    const std::vector<std::string> example = {"--port", "/dev/nonexistent", "--profile", profile,
                                              "pattern", "serpentine", "--x", "1:0:0.5:20", "--y",
                                              "2:0:0.5:10", "--dwell", "200", "--out", grid};
    // No stage chosen yet: no resolution to count the travel in.
    Outcome o = stagectl(example);
    EXPECT_EQ(o.code, 1) << joined(o.lines);
    EXPECT_EQ(o.err, "stagectl: @1还没有选择电动台类型，不知道它的分辨率。\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(grid)));

    const std::vector<std::string> onSim = {"--port", sim.path, "--profile", profile};
    auto call = [&](std::vector<std::string> args) {
        args.insert(args.begin(), onSim.begin(), onSim.end());
        return stagectl(args);
    };
    for (const char* a : {"1", "2"}) ASSERT_EQ(call({"stage", a, "0"}).code, 0);

    o = stagectl(example);
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.lines, (std::vector<std::string>{"points: 200", "steps: 199", "file: " + grid}));
    ProgramFileContent content;
    ASSERT_FALSE(readProgramFile(grid, content));
    ASSERT_EQ(content.steps.size(), 199u);
    // Rows of 19 moves on @1, each turned back, with one move up @2 between.
    std::map<int, double> net;
    for (std::size_t i = 0; i < content.steps.size(); ++i) {
        const ProgramStep& s = content.steps[i];
        const bool rowChange = i % 20 == 19;
        EXPECT_EQ(s.address, rowChange ? 2 : 1) << i;
        EXPECT_EQ(s.signedTravel, rowChange ? 0.5 : (i / 20 % 2 == 0 ? 0.5 : -0.5)) << i;
        EXPECT_EQ(s.delayMs, 200) << i;
        EXPECT_EQ(s.pulseValue(), content.steps[0].pulseValue()) << i;
        net[s.address] += s.signedTravel;
    }
    EXPECT_EQ(net, (std::map<int, double>{{1, 0}, {2, 4.5}}));

    // Sync2 on @1 and @2: a group per point; the name gets the mode's extension.
    o = stagectl({"--profile", profile, "pattern", "serpentine", "--x", "1:0:0.5:3", "--y", "2:0:1:2",
                  "--mode", "sync2", "--out", dir.filePath("small").toStdString()});
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string small = dir.filePath("small.sc2").toStdString();
    EXPECT_EQ(o.lines, (std::vector<std::string>{"points: 6", "steps: 10", "file: " + small}));
    o = call({"--verbose", "run", small});
    ASSERT_EQ(o.code, 0) << joined(o.lines) << o.err;
    std::vector<std::string> starts, directions2;
    for (const auto& l : o.lines) {
        if (l == "> 11 11 40 00 47 00 00 00 00 00") starts.push_back(l);
        if (l.rfind("> 11 11 40 02 44", 0) == 0) directions2.push_back(l.substr(20, 2));
    }
    EXPECT_EQ(starts.size(), 5u) << joined(o.lines);
    // @2 waits through the first row going one count forward and back, moves
    // up, and does the same through the second.
    EXPECT_EQ(directions2, (std::vector<std::string>{"00", "01", "00", "01"})) << joined(o.lines);
    EXPECT_EQ(o.lines.back(), "message: 方案执行完毕!");
    // Where the plan had them: nobody vouched for where they started.
    for (auto [address, at] : {std::pair{"1", "position: 0 mm (unknown)"}, std::pair{"2", "position: 1 mm (unknown)"}})
        EXPECT_EQ(call({"position", address}).lines, std::vector<std::string>{at});
}

TEST(StagectlPattern, RefusedWithWhyAndNoFile)
{
    QTemporaryDir dir;
    const std::string profile = dir.filePath("p.ini").toStdString();
    {
        QFile f(QString::fromStdString(profile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[KVT-XX]\nKVT0=0\nKVT1=0\nKVT2=0\n");
    }
    // No extension: the mode's is appended.
    const std::string out = dir.filePath("grid").toStdString();
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const Case cases[] = {
        {{"raster", "--x", "1:0:1:1001", "--y", "2:0:1:1000"}, 1,
         "图案共1001000个点，超过上限1000000个点。"},
        {{"serpentine", "--x", "1:0:1:3", "--y", "2:0:1:2", "--dwell", "200", "--mode", "sync2"}, 1,
         "二维同步运行时各点之间不停留：请把停留设为0，或选多址顺序。"},
        {{"raster", "--x", "1:0:1:3", "--y", "3:0:1:2", "--mode", "sync2"}, 1,
         "二维同步只能使用地址为@1、@2的控制器！"},
        {{"line", "--x", "1:0:0:3"}, 1, "点数多于1时步距不能为0。"},
        {{"line", "--x", "1:0:1"}, 2,
         "--x must be ADDR:START:STEP:COUNT (ADDR 1..15, COUNT 1 or more), not '1:0:1'"},
        {{"line", "--x", "1:0:1:3", "--mode", "sync2", "--out", out + ".sc1"}, 2,
         "--mode sync2 does not fit the file " + out + ".sc1 (its extension is for .sc1)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--profile", profile, "pattern"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (std::find(args.begin(), args.end(), "--out") == args.end()) args.insert(args.end(), {"--out", out});
        const Outcome o = stagectl(args);
        EXPECT_EQ(o.code, c.code) << c.err;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("grid*")}).isEmpty()) << c.err;
    }
}

}  // namespace
}  // namespace kvt::test
