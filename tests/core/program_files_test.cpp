// Saving and loading programs through the panel: the questions, the checks of
// the synchronized modes, the file names, the files' bytes, the listing and the
// buttons, and what happens when a file cannot be written or read.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "program/program_file.h"
#include "rig/make_step.h"
#include "rig/rig.h"
#include "rig/temp_dir.h"

namespace kvt::test {
namespace {

namespace fs = std::filesystem;

// One step is nine CRLF-ended lines: address, direction, speed index, four pulse bytes with the
// low byte first, delay, and travel with six decimals. Here 32 + 78 * 256 gives 20000 pulses.
const char* const kOneStepFile = "1\r\n0\r\n19\r\n32\r\n78\r\n0\r\n0\r\n0\r\n10.000000\r\n";


// Binary mode keeps Windows from turning \n into \r\n, so a test controls the exact line ends. The
// temporary stream closes at the end of the statement, so the file is complete before a load opens
// it.
void spit(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Goes through the program's own line writer, so files built here follow the saved format without
// spelling out the pulse bytes.
std::string stepLines(int addr, int dir, int speed, std::uint32_t pulses, int delay, double travel)
{
    std::string out;
    appendStepLines(out, makeStep(addr, dir, speed, pulses, delay, travel));
    return out;
}

// GoogleTest builds a new fixture for each test, so panel, program and folder start fresh and a
// test can check the folder's whole contents.
struct FilesFixture : ::testing::Test {
    Rig rig;
    TempDir dir;
    const std::string saveQuestion1 = "要保存的方案有1条命令，确定保存吗？";

    void SetUp() override
    {
        rig.connect();
        rig.view.select(StageTypeList, StageKvtA);
    }
    // Enters a step the way an operator does. The list selection counts from 0 while the panel's
    // address counts from 1, so both are set. Direction and speed are not touched, so a test sets
    // them on the panel before calling this.
    void add(int address, const std::string& travel = "10", const std::string& delay = "0")
    {
        rig.view.select(AddressList, address - 1);
        rig.ctrl.panel.selectedAddress = static_cast<std::uint8_t>(address);
        rig.type(TravelEdit, travel);
        rig.type(DelayEdit, delay);
        rig.type(ResolutionEdit, "0.001");  // a refresh puts back what was last read
        rig.press(AddButton);
    }
    void mode(int radio) { rig.press(radio); }
    // Save answering Yes to the first question and `empty` to the second.
    void save(const std::string& path, bool empty = false)
    {
        rig.view.answers = {true, empty};
        rig.view.files = {path};
        rig.press(SaveButton);
    }
    // Queues one chooser result and presses Load. No answers are queued here.
    void load(const std::string& path)
    {
        rig.view.files = {path};
        rig.press(LoadButton);
    }
    // Returns a reference to the live text, so a test comparing before and after must copy it into
    // a string first.
    const std::string& log() { return rig.view.texts[LogEdit]; }
};

TEST_F(FilesFixture, SaveAsksWritesNineLinesPerStepAndOffersToEmpty)
{
    add(1);
    // Drops whatever adding the step reported, so the check for no messages further down covers
    // the save alone.
    rig.view.messages.clear();
    save(dir.file("prog"));
    ASSERT_EQ(rig.view.questions.size(), 2u);
    EXPECT_EQ(rig.view.questions[0], std::make_pair(saveQuestion1, std::string("保存方案")));
    EXPECT_EQ(rig.view.questions[1],
              std::make_pair(std::string("保存后要删除待运行的方案吗？"), std::string("保存方案")));
    ASSERT_EQ(rig.view.choices.size(), 1u);
    EXPECT_TRUE(rig.view.choices[0].save);
    EXPECT_EQ(rig.view.choices[0].filter, "文本文档(*.sc1)|*.sc1||");
    EXPECT_EQ(rig.view.choices[0].initialName, "*.sc1");
    EXPECT_EQ(slurp(dir.file("prog.sc1")), kOneStepFile);
    // The folder must hold the finished file and nothing else, so a leftover working file would
    // fail here.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"prog.sc1"});
    EXPECT_TRUE(rig.view.messages.empty());
    // Answered No: the program stays.
    EXPECT_EQ(rig.ctrl.program.count(), 1u);
    EXPECT_TRUE(rig.view.on(SaveButton));
}

// Emptying after a save must reset the step list, the panel's total, the total shown, the listing
// and its line count together, and turn Save off.
TEST_F(FilesFixture, SaveThenEmptyLeavesAnEmptyProgramAndDisablesSave)
{
    add(1);
    add(2);
    save(dir.file("prog"), true);
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_EQ(rig.ctrl.panel.totalCount, 0);
    EXPECT_EQ(rig.view.texts[TotalEdit], "0");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(rig.ctrl.log.lines(), 0);
    EXPECT_FALSE(rig.view.on(SaveButton));
}

TEST_F(FilesFixture, SaveStopsAtNoCancelOrAnUnfitStepCount)
{
    add(1);
    // No to the first question must end the save before the chooser opens.
    rig.view.answers = {false};
    rig.press(SaveButton);
    EXPECT_TRUE(rig.view.choices.empty());

    rig.view.answers = {true};  // chooser cancelled
    rig.press(SaveButton);
    EXPECT_EQ(rig.view.choices.size(), 1u);
    // Questions add up over both presses: one from the refused save and one from the cancelled
    // save. A cancelled chooser therefore does not lead to the offer to empty.
    EXPECT_EQ(rig.view.questions.size(), 2u);

    // Sync2 with three steps: the question, then 117, and no file.
    Rig& r = rig;
    mode(Sync2Radio);
    add(1);
    add(2);
    add(1);
    ASSERT_EQ(r.ctrl.program.count(), 3u);
    r.view.questions.clear();
    r.view.choices.clear();
    // Three steps do not divide into groups of two. The count is checked after the question and
    // before the chooser, so the queued path goes unused and the steps stay.
    save(dir.file("three"));
    ASSERT_EQ(r.view.questions.size(), 1u);
    EXPECT_EQ(r.view.questions[0].first, "要保存的方案有3条命令，确定保存吗？");
    EXPECT_EQ(r.view.lastMessage(), "两维同步时，加载的方案数量有错！");
    EXPECT_TRUE(r.view.choices.empty());
    EXPECT_TRUE(dir.names().empty());
    EXPECT_EQ(r.ctrl.program.count(), 3u);
}

// Each address list is one longer than a whole group: four for groups of three, five for groups of
// four. The save must then report the message of the selected mode and write nothing.
TEST_F(FilesFixture, StepCountChecksOfEachSynchronizedMode)
{
    struct Case {
        int radio;
        std::vector<int> addresses;
        const char* message;
    } cases[] = {
        {Sync3Radio, {1, 2, 3, 1}, "三维同步时，加载的方案数量有错！"},
        {Sync4Radio, {1, 2, 3, 4, 4}, "四维同步时，加载的方案数量有错！"},
    };
    for (const Case& c : cases) {
        mode(c.radio);
        for (int a : c.addresses) add(a);
        save(dir.file("x"));
        EXPECT_EQ(rig.view.lastMessage(), c.message);
        EXPECT_TRUE(dir.names().empty());
    }
}

TEST_F(FilesFixture, ExtensionRule)
{
    fs::create_directories(dir.file("old.sc1.d"));
    struct Case {
        std::string chosen, written;
    } cases[] = {
        {dir.file("prog"), "prog.sc1"},
        {dir.file("prog.SC1"), "prog.SC1.sc1"},
        {dir.file("prog.sc1"), "prog.sc1"},
        {dir.file("old.sc1.d") + "/prog", "old.sc1.d/prog"},
    };
    add(1);
    for (const Case& c : cases) {
        // The offer to empty is answered No, so the one step is still there for the next case.
        save(c.chosen);
        EXPECT_EQ(slurp(dir.file(c.written)), kOneStepFile) << c.written;
    }
    // Four saves leave two files at this level: the first and third cases both write prog.sc1, and
    // the last one goes into the folder, which is why it is checked separately.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"old.sc1.d", "prog.SC1.sc1", "prog.sc1"}));
    EXPECT_TRUE(fs::exists(dir.file("old.sc1.d/prog")));
}

TEST_F(FilesFixture, EachModeOffersItsOwnType)
{
    const std::pair<int, const char*> modes[] = {{Sync2Radio, ".sc2"},
                                                 {Sync3Radio, ".sc3"},
                                                 {Sync4Radio, ".sc4"},
                                                 {SequentialRadio, ".sc1"}};
    for (auto [radio, ext] : modes) {
        mode(radio);
        rig.view.choices.clear();
        // One answer is enough: no file is queued, so the chooser counts as cancelled and the
        // second question is not reached.
        rig.view.answers = {true};
        rig.press(SaveButton);  // empty program: count 0 fits every mode
        rig.press(LoadButton);
        ASSERT_EQ(rig.view.choices.size(), 2u) << ext;
        const std::string e = ext;
        for (const FileChoice& c : rig.view.choices) {
            EXPECT_EQ(c.filter, "文本文档(*" + e + ")|*" + e + "||");
            EXPECT_EQ(c.initialName, "*" + e);
        }
        EXPECT_TRUE(rig.view.choices[0].save);
        EXPECT_FALSE(rig.view.choices[1].save);
    }
}

TEST_F(FilesFixture, RoundTripThroughThePanel)
{
    // Travel of 10 makes 20000 pulses in these tests, so 10.1234567 * 2000 = 20246.9 rounds to
    // 20247. The file keeps six decimals, so the travel comes back as 10.123457.
    add(1, "10.1234567", "250");
    // Direction 1 makes the stored travel negative, so 2.5 must return as -2.5 with a pulse value
    // of 5000.
    rig.ctrl.panel.direction = 1;
    rig.ctrl.panel.speedIndex = 7;
    add(15, "2.5", "16777215");
    // Copied now because emptying after the save clears the listing.
    const std::string listing = log();
    save(dir.file("round"), true);
    ASSERT_TRUE(rig.ctrl.program.empty());

    // Turned off by hand so that the check after loading shows the load turning it on.
    rig.view.enable(DeleteButton, false);
    load(dir.file("round.sc1"));
    ASSERT_EQ(rig.ctrl.program.count(), 2u);
    EXPECT_EQ(log(), listing);
    EXPECT_EQ(rig.ctrl.log.lines(), 2);
    const ProgramStep& a = rig.ctrl.program.step(0);
    EXPECT_EQ(a.address, 1);
    EXPECT_EQ(a.direction, 0);
    EXPECT_EQ(a.speedIndex, 19);
    EXPECT_EQ(a.pulseValue(), 20247u);
    EXPECT_EQ(a.delayMs, 250);
    EXPECT_EQ(a.signedTravel, 10.123457);
    const ProgramStep& b = rig.ctrl.program.step(1);
    EXPECT_EQ(b.address, 15);
    EXPECT_EQ(b.direction, 1);
    EXPECT_EQ(b.speedIndex, 7);
    EXPECT_EQ(b.pulseValue(), 5000u);
    EXPECT_EQ(b.delayMs, 16777215);
    EXPECT_EQ(b.signedTravel, -2.5);
    EXPECT_EQ(rig.ctrl.panel.programName, "round");
    EXPECT_EQ(rig.view.texts[ProgramNameEdit], "round");
    EXPECT_EQ(rig.view.texts[TotalEdit], "2");
    for (int id : {DeleteButton, ClearButton, RunButton}) EXPECT_TRUE(rig.view.on(id)) << id;
    // The save button keeps its state.
    EXPECT_FALSE(rig.view.on(SaveButton));
}

// Values outside a byte are listed by their low byte: 300 - 256 = 44 shows as 2C, and -1 shows as
// FF. The negative delay is listed as it stands, and the travel is taken from the file, so it
// stays 1.5 whatever the direction says.
TEST_F(FilesFixture, HandWrittenFilesLoadAlikeWhateverTheirLineEnds)
{
    const std::string crlf =
        std::string(kOneStepFile) + "300\r\n-1\r\n2\r\n1\r\n0\r\n0\r\n0\r\n-5\r\n1.5\r\n";
    std::string lf;
    for (char c : crlf)
        if (c != '\r') lf += c;
    spit(dir.file("crlf.sc1"), crlf);
    spit(dir.file("lf.sc1"), lf);
    const std::string expected =
        "@01 D00 S13 P00 20 4E 00 00 T0\r\n@2C DFF S02 P00 01 00 00 00 T-5\r\n";
    for (const char* name : {"crlf.sc1", "lf.sc1"}) {
        load(dir.file(name));
        EXPECT_EQ(log(), expected) << name;
        ASSERT_EQ(rig.ctrl.program.count(), 2u);
        EXPECT_EQ(rig.ctrl.program.step(1).signedTravel, 1.5);
    }
    EXPECT_EQ(rig.view.texts[ProgramNameEdit], "lf");
}

// Zero steps fit groups of three, so the notice about the empty file must be the one message, with
// no complaint about the count. The load still counts as done: it sets the program name and turns
// the buttons on.
TEST_F(FilesFixture, EmptyFileSaysSoAndIsAnEmptyProgramInEveryMode)
{
    spit(dir.file("empty.sc3"), "");
    add(1);
    mode(Sync3Radio);
    rig.view.messages.clear();
    load(dir.file("empty.sc3"));
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"方案文件 " + dir.file("empty.sc3") + " 是空的，其中没有命令。"});
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_EQ(log(), "");
    EXPECT_EQ(rig.ctrl.panel.programName, "empty");
    for (int id : {DeleteButton, ClearButton, RunButton}) EXPECT_TRUE(rig.view.on(id)) << id;
}

// Three steps loaded for groups of two replace the program and its total, but the load stops
// before it redraws the listing or turns on Run.
TEST_F(FilesFixture, UnfitCountOnLoadKeepsTheStepsButNotTheListingAndRunRefuses)
{
    spit(dir.file("three.sc2"), stepLines(1, 0, 19, 20000, 0, 10) +
                                    stepLines(2, 0, 19, 20000, 0, 10) +
                                    stepLines(1, 0, 19, 20000, 0, 10));
    mode(Sync2Radio);
    const std::string before = log();
    // Starts from off, so finding it still off afterwards shows that the refused load did not
    // enable it.
    rig.view.enable(RunButton, false);
    rig.view.messages.clear();
    load(dir.file("three.sc2"));
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"两维同步时，加载的方案数量有错！"});
    EXPECT_EQ(rig.ctrl.program.count(), 3u);
    EXPECT_EQ(rig.ctrl.panel.totalCount, 3);
    EXPECT_EQ(log(), before);
    EXPECT_FALSE(rig.view.on(RunButton));

    // An unchanged write count shows that the refused run sent nothing to the port.
    const std::size_t frames = rig.port.writes.size();
    rig.press(RunButton);
    EXPECT_EQ(rig.view.lastMessage(), "两维同步时，加载的方案数量有错！");
    EXPECT_EQ(rig.port.writes.size(), frames);

    // The half group at the end is marked: @1 again is refused, @2 completes it.
    add(1);
    EXPECT_EQ(rig.view.lastMessage(), "应该编写地址为 @2  的控制器指令！");
    EXPECT_EQ(rig.ctrl.program.count(), 3u);
    // The fourth step makes two whole pairs.
    add(2);
    EXPECT_EQ(rig.ctrl.program.count(), 4u);
}

// Adding @1 leaves the panel waiting for @2. Loading a whole pair must clear that wait, otherwise
// the next @1 would be refused with a message.
TEST_F(FilesFixture, LoadReplacesAHalfWrittenGroup)
{
    mode(Sync2Radio);
    add(1);
    spit(dir.file("pair.sc2"),
         stepLines(1, 0, 19, 20000, 0, 10) + stepLines(2, 0, 19, 20000, 0, 10));
    load(dir.file("pair.sc2"));
    ASSERT_EQ(rig.ctrl.program.count(), 2u);
    rig.view.messages.clear();
    add(1);
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.ctrl.program.count(), 3u);
}

TEST_F(FilesFixture, IncompleteLastStepIsDroppedAndTheOperatorTold)
{
    // Nine lines plus four make 13: one whole step, and 13 % 9 = 4 lines left over, which is the
    // number the message must give.
    spit(dir.file("cut.sc1"), std::string(kOneStepFile) + "2\r\n0\r\n19\r\n32\r\n");
    rig.view.messages.clear();
    load(dir.file("cut.sc1"));
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"文件末尾有4行不足一条完整的命令，已忽略。"});
    EXPECT_EQ(rig.ctrl.program.count(), 1u);
    EXPECT_EQ(log(), "@01 D00 S13 P00 20 4E 00 00 T0\r\n");
}

// Field values are not checked, so noise still loads: every nine lines make a step, whatever they
// contain.
TEST_F(FilesFixture, BinaryFileLoadsAsWhateverItsLinesSay)
{
    std::string bytes(1 << 20, '\0');
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 gen(3);
    for (char& b : bytes) b = static_cast<char>(gen());
    std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // Text after the last newline is a line as well, though nothing ends it.
    if (bytes.back() != '\n') ++lines;
    spit(dir.file("noise.sc1"), bytes);
    load(dir.file("noise.sc1"));
    EXPECT_EQ(rig.ctrl.program.count(), lines / 9);
    EXPECT_EQ(rig.ctrl.log.lines(), static_cast<int>(lines / 9));
    if (lines % 9 != 0)
        EXPECT_EQ(rig.view.messages.back(),
                  "文件末尾有" + std::to_string(lines % 9) + "行不足一条完整的命令，已忽略。");
}

// A failed read must leave steps, name and listing as they were, because the file is read before
// anything is replaced.
TEST_F(FilesFixture, UnreadableFileIsNamedWithItsReasonAndNothingChanges)
{
    add(1);
    rig.ctrl.panel.programName = "before";
    const std::string listing = log();
    const std::string missing = dir.file("missing.sc1");
    load(missing);
    EXPECT_EQ(rig.view.lastMessage(),
              "方案文件 " + missing + " 无法读取：" + std::generic_category().message(ENOENT));
    EXPECT_EQ(rig.ctrl.program.count(), 1u);
    EXPECT_EQ(rig.ctrl.panel.programName, "before");
    EXPECT_EQ(log(), listing);

    // An empty optional stands for a cancelled chooser, which is no error and so brings no
    // message.
    rig.view.files = {std::nullopt};
    rig.view.messages.clear();
    rig.press(LoadButton);
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.ctrl.program.count(), 1u);
}

TEST_F(FilesFixture, UnwritableFileIsNamedWithItsReasonAndTheOldFileSurvives)
{
    add(1);
    // The parent folders do not exist and the save must not create them.
    const std::string path = dir.file("no/such/folder/p.sc1");
    save(path, true);
    const std::string head = "方案文件 " + path + " 无法保存：";
#if defined(_WIN32)
    // The system's own text, in the language of the system.
    EXPECT_EQ(rig.view.lastMessage().substr(0, head.size()), head);
    EXPECT_GT(rig.view.lastMessage().size(), head.size());
#else
    EXPECT_EQ(rig.view.lastMessage(), head + std::generic_category().message(ENOENT));
#endif
    EXPECT_EQ(rig.view.questions.size(), 1u);  // no offer to empty
    EXPECT_EQ(rig.ctrl.program.count(), 1u);

    // A target that cannot be replaced keeps what it held.
    fs::create_directories(dir.file("taken.sc1"));
    // The target is a folder with a file in it, so a saved file cannot take its place. The folder
    // listing below also shows that the failed save leaves no stray file behind.
    spit(dir.file("taken.sc1/keep"), "keep");
    save(dir.file("taken.sc1"), true);
    EXPECT_NE(rig.view.lastMessage().find("无法保存"), std::string::npos);
    EXPECT_EQ(slurp(dir.file("taken.sc1/keep")), "keep");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"taken.sc1"}));
    EXPECT_EQ(rig.ctrl.program.count(), 1u);
}

// Saving zero steps is allowed and replaces the old contents with a file of no bytes.
TEST_F(FilesFixture, EmptyProgramSavesAnEmptyFile)
{
    spit(dir.file("old.sc1"), kOneStepFile);
    save(dir.file("old.sc1"));
    EXPECT_EQ(rig.view.questions[0].first, "要保存的方案有0条命令，确定保存吗？");
    EXPECT_EQ(slurp(dir.file("old.sc1")), "");
}

TEST_F(FilesFixture, RunningProgramKeepsItsSteps)
{
    add(1);
    add(2);
    rig.press(RunButton);
    ASSERT_TRUE(rig.ctrl.engine.running());
    spit(dir.file("other.sc1"), kOneStepFile);

    // Cleared so that an empty list afterwards proves the load was refused before the chooser
    // opened.
    rig.view.choices.clear();
    load(dir.file("other.sc1"));
    EXPECT_EQ(rig.view.lastMessage(), "方案正在运行，运行结束后才能调入方案！");
    EXPECT_TRUE(rig.view.choices.empty());
    EXPECT_EQ(rig.ctrl.program.count(), 2u);

    // Saving works; emptying is not offered while the run reads the steps.
    rig.view.questions.clear();
    // A Yes to emptying is queued but must stay unused, since the engine is still reading the
    // steps.
    save(dir.file("running"), true);
    EXPECT_EQ(rig.view.questions.size(), 1u);
    EXPECT_EQ(rig.ctrl.program.count(), 2u);
    EXPECT_EQ(slurp(dir.file("running.sc1")).size(),
              programFileText(rig.ctrl.program.steps()).size());
}

// What the question counted is written, and a change made while the boxes
// were open is still unsaved afterwards.
TEST_F(FilesFixture, SaveWritesWhatItAskedAboutAndAChangeMeanwhileStaysUnsaved)
{
    add(1);
    // A copy taken before the change, to compare with the file later.
    const ProgramStep first = rig.ctrl.program.step(0);
    rig.view.onAsk = [&](const std::string&) {
        rig.view.onAsk = nullptr;
        // Appends a second step while the first question is open. The file must still hold the one
        // step that was counted, and the program must stay marked unsaved because it now has two.
        rig.ctrl.program.append(makeStep(2, 0, 19, 5, 0, 2));
    };
    save(dir.file("prog"));
    EXPECT_EQ(slurp(dir.file("prog.sc1")), programFileText({first}));
    EXPECT_EQ(rig.ctrl.program.count(), 2u);
    EXPECT_TRUE(rig.ctrl.program.unsaved());
}

// Progress runs up to 100 and ends with -1, which marks the end of the work. Saving goes by the
// number of steps and loading by the size of the file, so both thresholds matter here.
TEST_F(FilesFixture, LongFilesReportProgress)
{
    std::vector<int> seen;
    rig.ctrl.fileProgress = [&](int p) { seen.push_back(p); };
    ProgramStep s;
    s.address = 1;
    s.speedIndex = 19;
    s.setPulseValue(20000);
    s.signedTravel = 123.456;
    // A step takes at least 39 bytes, 21 characters and nine two-byte line ends, so 300000 steps
    // exceed 11 million bytes.
    rig.ctrl.program.replace(std::vector<ProgramStep>(300000, s));
    save(dir.file("long"));
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back(), -1);
    EXPECT_EQ(seen[seen.size() - 2], 100);
    ASSERT_GE(fs::file_size(dir.file("long.sc1")), ProgramFiles::kProgressBytes);

    seen.clear();
    load(dir.file("long.sc1"));
    ASSERT_GE(seen.size(), 3u);
    // Each value must be higher than the one before it. The loop stops short of the last entry
    // because that is the closing -1.
    for (std::size_t i = 1; i + 1 < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_EQ(seen.back(), -1);
    EXPECT_EQ(rig.ctrl.program.count(), 300000u);

    // From the threshold's step count on.
    seen.clear();
    // Exactly the threshold count, so the limit itself must already report progress.
    rig.ctrl.program.replace(std::vector<ProgramStep>(ProgramFiles::kProgressSteps, s));
    save(dir.file("threshold"));
    EXPECT_FALSE(seen.empty());

    // Short files show nothing.
    seen.clear();
    spit(dir.file("short.sc1"), kOneStepFile);
    load(dir.file("short.sc1"));
    EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace kvt::test
