// stagectl against stagesim: named positions saved from the positions the
// panel keeps, kept in the profile, gone to with the frames of a jog of each
// travel, listed, exported and imported.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "stagectl_process.h"

namespace kvt::test {
namespace {

// Keeps the lines that start with "> " and strips those two characters, so a frame can be compared
// as bare hex. Lines that hold "> " further in don't count, and the order of sending is kept.
std::vector<std::string> framesOf(const Outcome& o)
{
    std::vector<std::string> f;
    for (const std::string& l : o.lines)
        if (l.rfind("> ", 0) == 0) f.push_back(l.substr(2));
    return f;
}

bool has(const Outcome& o, const std::string& line)
{
    return std::find(o.lines.begin(), o.lines.end(), line) != o.lines.end();
}

// A file that cannot be opened reads as empty text, so the comparison on it fails instead of the
// helper.
std::string fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

TEST(StagectlMarks, SavesGoesThereAndTravelsAsAFile)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--time-scale"), QStringLiteral("0")}));
    QTemporaryDir dir;
    const QString profile = dir.filePath("p.ini");
    // Each call is a stagectl run of its own on the same port and profile; positions and marks
    // pass from one to the next through the profile. The options are put in front of the command's
    // words.
    auto call = [&](std::vector<std::string> args, bool verbose = false) {
        const std::vector<std::string> common = {"--port", sim.path, "--profile", profile.toStdString()};
        args.insert(args.begin(), common.begin(), common.end());
        if (verbose) args.insert(args.begin(), "--verbose");
        return stagectl(args);
    };
    // Zeroing gives both addresses a position the profile keeps, without which there is nothing to
    // save in a mark.
    for (const char* a : {"1", "2"}) {
        ASSERT_EQ(call({"stage", a, "0"}).code, 0);
        ASSERT_EQ(call({"zero", a}).code, 0);
    }
    ASSERT_EQ(call({"jog", "1", "--travel", "2"}).code, 0);

    // The addresses are given as 2 1, but the answer and the profile list them in ascending order.
    Outcome o = call({"mark", "sample A", "2", "1"});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.lines, std::vector<std::string>{"已记下位置点“sample A”。 @1 2 mm, @2 0 mm"});
    EXPECT_NE(fileText(profile).find("Mark0=\"sample A\\t@1=2 mm\\t@2=0 mm\""), std::string::npos)
        << fileText(profile);
    o = call({"mark", "sample A", "1", "2"});
    EXPECT_EQ(o.lines, std::vector<std::string>{"位置点“sample A”已替换。 @1 2 mm, @2 0 mm"});
    EXPECT_EQ(call({"mark", "nowhere", "3"}).code, 1);  // @3 was never made known

    // @2 away by 1.5 mm; @1 is there and gets no step.
    ASSERT_EQ(call({"jog", "2", "--travel", "1.5"}).code, 0);
    o = call({"goto", "sample A"}, true);
    ASSERT_EQ(o.code, 0) << o.err << joined(o.lines);
    const std::vector<std::string> frames = framesOf(o);
    ASSERT_EQ(frames.size(), 4u) << joined(o.lines);
    EXPECT_EQ(frames[0], "11 11 40 02 44 00 01 00 00 00");  // direction 1: back
    // The count is little-endian: B8 0B is 0x0BB8 = 3000, and 3000 counts of 0.0005 mm make 1.5
    // mm.
    EXPECT_EQ(frames[2], "11 11 40 02 50 00 B8 0B 00 00");  // 3000 counts: 1.5 mm
    EXPECT_EQ(frames[3], "11 11 40 02 47 00 00 00 00 00");
    EXPECT_TRUE(has(o, "position: 2 mm (restored)")) << joined(o.lines);
    EXPECT_TRUE(has(o, "position: 0 mm (restored)")) << joined(o.lines);
    // With both addresses already there, goto exits with 1 and sends no frame.
    o = call({"goto", "sample A"}, true);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(framesOf(o).empty()) << joined(o.lines);
    EXPECT_EQ(o.lines.back(), "message: 已在位置点“sample A”，无需移动。");

    EXPECT_EQ(call({"marks"}).lines, std::vector<std::string>{"sample A\t@1 2 mm, @2 0 mm"});
    const std::string out = dir.filePath("marks.txt").toStdString();
    ASSERT_EQ(call({"marks", "export", out}).code, 0);
    EXPECT_EQ(fileText(QString::fromStdString(out)), "StageCtrl named positions 1\nsample A\t@1=2 mm\t@2=0 mm\n");
    ASSERT_EQ(call({"marks", "rename", "sample A", "样品 B"}).code, 0);
    QFile bad(dir.filePath("bad.txt"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("StageCtrl named positions 1\nC\t@1=1 mm\t@1=2 mm\n");
    bad.close();
    o = call({"marks", "import", bad.fileName().toStdString()});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.lines.back(), "message: 位置点文件第2行：@1出现了两次");
    // The export was made before the rename, so its "sample A" no longer meets a mark of that
    // name: it is added after the renamed one and 0 are replaced.
    o = call({"marks", "import", out});
    ASSERT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.lines, std::vector<std::string>{"已导入1个位置点，其中0个替换了同名的位置点。"});
    EXPECT_EQ(call({"marks"}).lines,
              (std::vector<std::string>{"样品 B\t@1 2 mm, @2 0 mm", "sample A\t@1 2 mm, @2 0 mm"}));
    // An unknown mark name exits with 1, an unknown word after marks with 2.
    EXPECT_EQ(call({"marks", "delete", "nobody"}).code, 1);
    EXPECT_EQ(call({"marks", "frobnicate"}).code, 2);
}

}  // namespace
}  // namespace kvt::test
