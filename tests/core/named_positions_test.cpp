// Named positions as text: the file a named position list is exchanged in,
// and the profile's section, where a hand-edited entry is never lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rig/fake_profile.h"
#include "stage/named_positions.h"

namespace kvt::test {
namespace {

// Checks both text forms of a named position list: the exchange file, written by marksFileText and
// read by parseMarksFile, and the profile section that NamedPositions loads and saves. The file
// tests compare exact text, then parse it, expecting either the full list or an error with no
// list. The profile tests fill a FakeProfile section by hand, load it, change the list, save into
// the same section and load it into a second object to compare.
const std::vector<NamedPosition> kTwo = {
    {"sample A", {{1, 12.5, "mm"}, {2, -3, "mm"}}},
    {"光阑 全开", {{5, 0.1, "mm"}, {7, 90, "deg"}, {9, 1e-7, ""}}},
};

TEST(NamedPositionsFile, WritesOneLineEachAndReadsItBack)
{
    const std::string text = marksFileText(kTwo);
    // A position without a unit ends right after its number, with no trailing blank, and 1e-7 is
    // written as 1e-07.
    EXPECT_EQ(text,
              "StageCtrl named positions 1\n"
              "sample A\t@1=12.5 mm\t@2=-3 mm\n"
              "光阑 全开\t@5=0.1 mm\t@7=90 deg\t@9=1e-07\n");
    const MarksImport back = parseMarksFile(text);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.list, kTwo);
    // CR LF, blanks around the name, a blank line and addresses out of order read the same.
    const MarksImport edited = parseMarksFile(
        "StageCtrl named positions 1\r\n\r\n  sample A \t@2=-3 mm\t@1=12.5 mm\r\n");
    ASSERT_EQ(edited.error, "");
    EXPECT_EQ(edited.list, std::vector<NamedPosition>{kTwo[0]});
}

TEST(NamedPositionsFile, RefusesAMalformedFileWholeNamingTheLine)
{
    const std::string head = "StageCtrl named positions 1\n";
    const std::string good = "ok\t@1=1 mm\n";
    const struct {
        std::string text, error;
    } cases[] = {
        {"", "位置点文件第1行：不是位置点文件（第一行应为“StageCtrl named positions 1”）"},
        {"sample A\t@1=1\n", "位置点文件第1行：不是位置点文件（第一行应为“StageCtrl named positions 1”）"},
        {head + good + "no positions\n", "位置点文件第3行：应为名称，然后是用制表符分开的“@地址=位置”"},
        {head + good + "x\t@16=1\n", "位置点文件第3行：无法识别“@16=1”，应为如“@1=12.5 mm”"},
        {head + good + "x\t@1=abc mm\n", "位置点文件第3行：无法识别“@1=abc mm”，应为如“@1=12.5 mm”"},
        {head + good + "x\t@1=nan\n", "位置点文件第3行：无法识别“@1=nan”，应为如“@1=12.5 mm”"},
        {head + good + "x\t@1=1\t@1=2\n", "位置点文件第3行：@1出现了两次"},
        {head + good + "ok\t@2=1\n", "位置点文件第3行：名称“ok”出现了两次"},
        {head + good + " \t@2=1\n", "位置点文件第3行：请输入位置点的名称。"},
        {head + "a\x01" "b\t@2=1\n", "位置点文件第2行：位置点的名称不能含制表符或换行等控制字符，且不超过120个字节。"},
        {head + "\xff\xfe\t@2=1\n", "位置点文件第2行：位置点的名称不能含制表符或换行等控制字符，且不超过120个字节。"},
        {head + std::string(121, 'n') + "\t@2=1\n", "位置点文件第2行：位置点的名称不能含制表符或换行等控制字符，且不超过120个字节。"},
        {head + std::string(kMaxMarksFileBytes, '#'), "位置点文件太大（最多1048576字节），未导入。"},
    };
    for (const auto& c : cases) {
        const MarksImport r = parseMarksFile(c.text);
        // The last case is over a megabyte long, so only its first 80 bytes go into a failure
        // message.
        EXPECT_EQ(r.error, c.error) << c.text.substr(0, 80);
        // Holds even where a good line came before the bad one: nothing is imported in part.
        EXPECT_TRUE(r.list.empty());
    }
}

TEST(NamedPositionsProfile, KeepsAHandEditedEntryItCannotRead)
{
    FakeProfile profile;
    // A reference into the profile's own values, so the checks after save see what was written.
    auto& section = profile.values[kMarksSection];
    section = {{"Count", "5"},
               {"Mark0", "sample A\t@1=12.5 mm"},
               {"Mark1", "broken by hand"},
               {"Mark2", "sample A\t@3=1 mm"},  // a second of the same name
               {"Mark3", "home\t@1=0 mm\t@2=0 mm"},
               {"Mark4", "gone\t@4=2 deg"}};
    NamedPositions marks;
    marks.load(profile);
    // Five entries give three positions: Mark1 does not parse and Mark2 repeats a name already
    // taken. The list closes up over them, so home from Mark3 is at index 1.
    ASSERT_EQ(marks.all().size(), 3u);
    EXPECT_EQ(marks.all()[0], (NamedPosition{"sample A", {{1, 12.5, "mm"}}}));
    EXPECT_EQ(marks.all()[1], (NamedPosition{"home", {{1, 0, "mm"}, {2, 0, "mm"}}}));

    std::string why;
    ASSERT_TRUE(marks.rename("home", "原点", why)) << why;
    // A refused rename must leave the entry as it was; Mark3 below still carries the name from the
    // first rename.
    EXPECT_FALSE(marks.rename("原点", "sample A", why));
    EXPECT_EQ(why, "已有名为“sample A”的位置点。");
    ASSERT_TRUE(marks.remove("gone"));
    marks.save(profile);
    EXPECT_EQ(section["Mark0"], "sample A\t@1=12.5 mm");
    EXPECT_EQ(section["Mark1"], "broken by hand");
    EXPECT_EQ(section["Mark2"], "sample A\t@3=1 mm");
    EXPECT_EQ(section["Mark3"], "原点\t@1=0 mm\t@2=0 mm");
    EXPECT_EQ(section["Mark4"], "");  // a deleted one does not come back
    // Count covers the slots up to Mark3, the unreadable ones included, so the indexes of kept
    // entries still fall inside it.
    EXPECT_EQ(section["Count"], "4");

    NamedPositions again;
    again.load(profile);
    EXPECT_EQ(again.all(), marks.all());
}

// Entries that do not read are kept, but never so many that the named
// positions saved beside them land where the next start no longer reads: a
// list saved at its maximum comes back whole.
TEST(NamedPositionsProfile, AFullListBesideBrokenEntriesComesBackWhole)
{
    FakeProfile profile;
    auto& section = profile.values[kMarksSection];
    // Broken entries take 1.1 times kMaxMarks slots and readable ones the remaining 0.9, so both
    // kinds together fill exactly twice kMaxMarks.
    const std::size_t broken = kMaxMarks + kMaxMarks / 10;
    const std::size_t read = 2 * kMaxMarks - broken;
    section["Count"] = std::to_string(2 * kMaxMarks);
    for (std::size_t i = 0; i < broken; ++i) section["Mark" + std::to_string(i)] = "broken by hand " + std::to_string(i);
    for (std::size_t i = broken; i < 2 * kMaxMarks; ++i)
        section["Mark" + std::to_string(i)] = "m" + std::to_string(i) + "\t@1=1 mm";
    NamedPositions marks;
    marks.load(profile);
    ASSERT_EQ(marks.all().size(), read);
    // Tops the list up to kMaxMarks. With every broken entry kept as well, the section would need
    // 2.1 times kMaxMarks slots, more than it started with.
    for (std::size_t i = read; i < kMaxMarks; ++i) ASSERT_TRUE(marks.put({"new" + std::to_string(i), {{1, 2, "mm"}}}));
    EXPECT_FALSE(marks.put({"one more", {{1, 2, "mm"}}}));
    marks.save(profile);

    NamedPositions again;
    again.load(profile);
    ASSERT_EQ(again.all().size(), kMaxMarks);
    // Equality also covers order and contents, so a position lost or moved by the save would show
    // here.
    EXPECT_EQ(again.all(), marks.all());
    EXPECT_EQ(section["Mark0"], "broken by hand 0") << "what can be kept is kept";
}

}  // namespace
}  // namespace kvt::test
