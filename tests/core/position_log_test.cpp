// The position log: one CSV line for every end of move, in the order the ends
// came, naming what started the move; a file that cannot be written is said
// once and changes nothing on the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/wall_clock.h"
#include "panel/mark_desk.h"
#include "rig/make_step.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// Each reading one second after the last, so that the lines show their order.
struct SteppingWallClock : WallClock {
    int calls = 0;
    LocalTime now() override
    {
        LocalTime t{2026, 3, 1, 9, 0, calls++, 250, 60};
        return t;
    }
};

std::string stamp(int s)
{
    return "2026-03-01T09:00:0" + std::to_string(s) + ".250+01:00";
}

std::string readAll(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

struct PositionLogTest : ::testing::Test {
    SimRig rig;
    SteppingWallClock wall;
    std::filesystem::path dir;

    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("poslog-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        rig.ctrl.positionLog.useWallClock(wall);
        prepare(rig);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // @1 and @2 translation stages at 0.001 mm, their settings read.
    static void prepare(SimRig& r)
    {
        r.connect();
        for (int a : {2, 1}) {
            r.ctrl.records.ofAddress(a).stageType = StageKvtA;
            r.choose(AddressList, a - 1);
            r.advance(100);
        }
        r.view.messages.clear();
    }
    static void put(SimRig& r, int address, double travel)
    {
        r.ctrl.program.append(makeStep(address, travel < 0 ? 1 : 0, 19,
                                       static_cast<std::uint32_t>(std::abs(travel) * 1000), 0, travel));
    }
    void start(const std::string& path)
    {
        std::string why;
        ASSERT_TRUE(rig.ctrl.positionLog.start(path, why)) << why;
    }
};

TEST_F(PositionLogTest, ARunAJogAndAStageResetEachEndAsOneLine)
{
    const auto file = dir / "moves.csv";
    start(file.string());
    rig.press(ZeroButton);  // @1, selected last, known at 0; @2 never referenced
    put(rig, 1, 1.5);
    put(rig, 2, -2);
    put(rig, 1, -0.25);
    rig.press(RunButton);
    rig.advance(60000);
    ASSERT_EQ(rig.view.messages, std::vector<std::string>{"方案执行完毕!"});

    rig.choose(AddressList, 1);
    rig.advance(100);
    rig.type(TravelEdit, "1");
    rig.press(JogButton);
    rig.advance(60000);
    // A served client's move carries its name.
    rig.ctrl.engine.actFor("local-1");
    rig.press(StageResetButton);
    rig.advance(10'000'000);
    rig.ctrl.engine.actFor("");
    ASSERT_EQ(rig.ctrl.records.ofAddress(2).trust, PositionTrust::Known) << rig.view.lastMessage();

    EXPECT_EQ(readAll(file), "time,address,position,unit,trust,cause\n" +
                                 stamp(0) + ",1,1.5,mm,known,run step 1 of 3\n" +
                                 stamp(1) + ",2,-2,mm,unknown,run step 2 of 3\n" +
                                 stamp(2) + ",1,1.25,mm,known,run step 3 of 3\n" +
                                 stamp(3) + ",2,-1,mm,unknown,jog\n" +
                                 stamp(4) + ",2,0,mm,known,client local-1: stage reset\n");

    // Started again on the same file: appended, no second header anywhere.
    const std::string before = readAll(file);
    rig.ctrl.positionLog.stop();
    rig.press(JogButton);
    rig.advance(60000);
    start(file.string());
    rig.press(JogButton);
    rig.advance(60000);
    EXPECT_EQ(readAll(file), before + stamp(5) + ",2,2,mm,known,jog\n");
}

// RFC 4180 records: quoted fields may hold commas, doubled quotes and line breaks.
std::vector<std::vector<std::string>> csvRecords(const std::string& text)
{
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        auto& field = records.back().back();
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\n' || c == '\r') {  // a lone CR ends a line for many readers
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            records.emplace_back(1);
        } else {
            field += c;
        }
    }
    EXPECT_FALSE(quoted) << "a quote left open";
    if (records.back() == std::vector<std::string>(1)) records.pop_back();
    return records;
}

// A unit and a client's name holding a comma, a double quote or a line break
// stay one field each; a log reopened after a line cut short (a disk that
// was full) starts its next line on a line of its own. The whole file reads
// as one header and one record of six fields for every end of move.
TEST_F(PositionLogTest, FieldsWithCommasQuotesAndLineBreaksStayWhole)
{
    MoveEnd e;
    e.address = 3;
    e.position = -1.5;
    e.unit = "mm, \"fine\"";
    e.trust = PositionTrust::Known;
    e.cause = {MoveKind::Jog, "lab\n\"A\", bench 2"};
    EXPECT_EQ(positionLogLine("T", e), "T,3,-1.5,\"mm, \"\"fine\"\"\",known,\"client lab\n\"\"A\"\", bench 2: jog\"");

    const auto file = dir / "odd.csv";
    {
        std::ofstream(file, std::ios::binary) << kPositionLogHeader << "\n" << stamp(9) << ",1,0,mm,kn";
    }
    start(file.string());
    rig.press(ZeroButton);
    const std::vector<std::string> names = {"a,b", "say \"hi\"", "two\nlines", "cr\r"};
    for (const std::string& name : names) {
        rig.ctrl.engine.actFor(name);
        rig.type(TravelEdit, "1");
        rig.press(JogButton);
        rig.advance(60000);
    }
    rig.ctrl.engine.actFor("");
    const auto records = csvRecords(readAll(file));
    ASSERT_EQ(records.size(), 2 + names.size()) << readAll(file);
    EXPECT_EQ(records[0], (std::vector<std::string>{"time", "address", "position", "unit", "trust", "cause"}));
    EXPECT_EQ(records[1], (std::vector<std::string>{stamp(9), "1", "0", "mm", "kn"})) << "the cut line stays as it was";
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(records[2 + i],
                  (std::vector<std::string>{stamp(static_cast<int>(i)), "1", std::to_string(i + 1), "mm", "known",
                                            "client " + names[i] + ": jog"}));
    }
}

// Members of a group end in the order their moves take, each named by its own
// step of the run.
TEST_F(PositionLogTest, SynchronizedMembersNameTheirOwnSteps)
{
    const auto file = dir / "sync.csv";
    start(file.string());
    rig.ctrl.progState.runMode = RunMode::Sync2;
    rig.ctrl.progState.autoSequence = 1;
    put(rig, 1, 0.5);
    put(rig, 2, 3);
    put(rig, 1, 4);
    put(rig, 2, -0.5);
    rig.press(RunButton);
    rig.advance(60000);
    ASSERT_EQ(rig.view.messages, std::vector<std::string>{"方案执行完毕!"});
    EXPECT_EQ(readAll(file), "time,address,position,unit,trust,cause\n" +
                                 stamp(0) + ",1,0.5,mm,unknown,run step 1 of 4\n" +
                                 stamp(1) + ",2,3,mm,unknown,run step 2 of 4\n" +
                                 stamp(2) + ",2,2.5,mm,unknown,run step 4 of 4\n" +
                                 stamp(3) + ",1,4.5,mm,unknown,run step 3 of 4\n");
}

// A log that cannot be written changes nothing on the line: the same frames,
// the same positions, and one message.
TEST_F(PositionLogTest, AFileThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn)
{
    const auto run = [](SimRig& r) {
        put(r, 1, 1);
        put(r, 1, 2);
        put(r, 2, 1);
        r.press(RunButton);
        r.advance(60000);
    };
    SimRig plain;
    prepare(plain);
    run(plain);
    ASSERT_EQ(plain.view.messages, std::vector<std::string>{"方案执行完毕!"});

    std::string why;
    const std::string missing = (dir / "no-such-folder" / "moves.csv").string();
    EXPECT_FALSE(rig.ctrl.positionLog.start(missing, why));
    EXPECT_EQ(why, "位置记录文件 " + missing + " 无法打开：No such file or directory");
    EXPECT_FALSE(rig.ctrl.positionLog.on());

    // Opened, but no line fits on the device.
    start("/dev/full");
    run(rig);
    EXPECT_EQ(rig.frames(), plain.frames());
    EXPECT_EQ(rig.view.messages,
              (std::vector<std::string>{"位置记录文件 /dev/full 无法写入：No space left on device。位置记录已停止，运行照常继续。",
                                        "方案执行完毕!"}));
    EXPECT_FALSE(rig.ctrl.positionLog.on());
    for (int a : {1, 2})
        EXPECT_EQ(rig.ctrl.records.ofAddress(a).position, plain.ctrl.records.ofAddress(a).position);
}

// The window's check box: a file is asked for the first time, the choice is
// kept, and the next start logs there again or says why it cannot.
TEST_F(PositionLogTest, TheWindowsChoiceIsKeptInTheProfile)
{
    const std::string file = (dir / "window.csv").string();
    auto& kept = rig.profile.values["PositionLog"];
    rig.view.files = {file};
    rig.view.checked[PositionLogCheck] = true;
    rig.press(PositionLogCheck);
    EXPECT_TRUE(rig.ctrl.positionLog.on());
    EXPECT_EQ(rig.view.choices.size(), 1u);
    EXPECT_EQ(rig.view.texts[PositionLogStatus], "记录到 window.csv");
    EXPECT_EQ(kept, (std::map<std::string, std::string>{{"File", file}, {"On", "1"}}));
    // Off and on again: the same file, no second question.
    for (bool on : {false, true}) {
        rig.view.checked[PositionLogCheck] = on;
        rig.press(PositionLogCheck);
        EXPECT_EQ(rig.ctrl.positionLog.on(), on);
        EXPECT_EQ(kept["On"], on ? "1" : "0");
    }
    EXPECT_EQ(rig.view.choices.size(), 1u);

    struct Start {
        const char* name;
        std::string file;
        bool on;
        std::vector<std::string> messages;
    };
    const std::string missing = (dir / "gone" / "x.csv").string();
    for (const Start& c : {Start{"logs again", file, true, {}},
                           Start{"says why not", missing, false,
                                 {"位置记录文件 " + missing + " 无法打开：No such file or directory"}}}) {
        SCOPED_TRACE(c.name);
        SimRig next;
        next.profile.values["PositionLog"] = {{"File", c.file}, {"On", "1"}};
        next.ctrl.onInit();
        EXPECT_FALSE(next.ctrl.positionLog.on());  // stagectl shares the profile and logs only as told
        next.ctrl.guarded([&] { next.ctrl.positionLogPanel.restore(); });
        EXPECT_EQ(next.ctrl.positionLog.on(), c.on);
        EXPECT_EQ(next.view.checked[PositionLogCheck], c.on);
        EXPECT_EQ(next.view.texts[PositionLogStatus], c.on ? "记录到 window.csv" : "未记录");
        EXPECT_EQ(next.view.messages, c.messages);
    }
}


// A move to and a go to are named as such; the positions are where the counts end.
TEST_F(PositionLogTest, AMoveToAndAGoToAreNamed)
{
    const auto file = dir / "places.csv";
    start(file.string());
    rig.press(ZeroButton);  // @1 known at 0
    rig.type(MoveToEdit, "2");
    rig.press(MoveToButton);
    rig.advance(60000);
    ASSERT_EQ(rig.ctrl.marks.save("A", {1}, false), MarkDesk::Saved::Added);
    rig.ctrl.records.ofAddress(1).position = 0;
    ASSERT_TRUE(rig.ctrl.marks.goTo("A", RunMode::Sequential)) << rig.view.lastMessage();
    rig.advance(60000);
    EXPECT_EQ(readAll(file), "time,address,position,unit,trust,cause\n" +
                                 stamp(0) + ",1,2,mm,known,move to\n" +
                                 stamp(1) + ",1,2,mm,known,go to\n");
}

}  // namespace
}  // namespace kvt::test
