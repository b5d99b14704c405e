// stagectl end to end: the binary on the built-in simulated bus against the
// same core driven as the window drives it (SimRig), stagesim's terminal, bad
// arguments and Ctrl-C.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "link/frame.h"
#include "base/texts.h"
#include "base/timing.h"
#include "program/program_file.h"
#include "program/run_estimate.h"
#include "stage/profile_file.h"
#include "cli/stagectl_process.h"
#include "rig/sim_rig.h"

namespace kvt {
namespace {

using test::FakeView;
using test::joined;
using test::Outcome;
using test::qargs;
using test::SimRig;
using test::splitLines;
using test::Stagesim;
using test::stagectl;

// The window's side: the core on the virtual simulated bus, its frames, log
// lines and boxes written down as stagectl prints them.
struct Window : SimRig {
    // Frames, replies and boxes share one list in the order they happen, so comparing it with
    // stagectl's output checks the order across the three kinds as well as their text.
    std::vector<std::string> transcript;
    FakeView paramDlg, pulseDlg, customDlg;

    Window() : SimRig(sim::defaultBus(), {"simulated bus"})
    {
        bus.setPacing(true);  // as the built-in bus: bytes take their time
        ctrl.frameObserver = [this](const Frame& f) {
            transcript.push_back("> " + hexBytes(f.data(), f.size()));
        };
        // Cuts the last two characters of the reply, its line end, to match a line of stagectl's
        // output, which splitLines has already freed of the newline.
        ctrl.replyObserver = [this](const std::string& l) {
            transcript.push_back(l.substr(0, l.size() - 2));
        };
        // All four views write to the same transcript, so a box raised inside a dialog stands
        // between the frames sent before and after it.
        for (FakeView* v : {&view, &paramDlg, &pulseDlg, &customDlg})
            v->onMessage = [this](const std::string& m) { transcript.push_back("message: " + m); };
        ctrl.paramDialog.setView(&paramDlg);
        ctrl.pulseDialog.setView(&pulseDlg);
        ctrl.customStage.setView(&customDlg);
    }
    void until(const std::function<bool()>& done)
    {
        // Steps the rig one millisecond at a time and tests done() before each step, so a
        // condition that already holds costs no time. After 120000 steps it returns without a
        // word; a stuck operation then has to show up as a difference in the transcript.
        for (int ms = 0; ms < 120000 && !done(); ++ms) advance(1);
    }
    void selectAddress(int address)
    {
        // Addresses count from 1 and list entries from 0, so address 5 is entry 4. The wait below
        // works only if choosing starts the read at once: were activeOperation not yet
        // ReadingParameters, until() would return immediately.
        choose(AddressList, address - 1);
        until([&] { return ctrl.link.activeOperation != Operation::ReadingParameters; });
    }
    void runToEnd(int button)
    {
        press(button);
        until([&] { return !ctrl.engine.running(); });
    }
};

// One command and its counterpart in the window. args leaves out the options common to all cases,
// and the word FILE in it stands for the program file that the test writes.
struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(Window&)> operate;  // the same actions in the window
    int code;
    std::vector<std::string> trailer;  // lines printed after the transcript
};

// GoogleTest finds this by its name and uses it to print the parameter in messages; without it a
// Case would show as raw bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class SameAsWindow : public ::testing::TestWithParam<Case> {};

// Gives both sides the same profile and the same program, operates the window first, then runs
// stagectl and compares its whole standard output with the transcript plus the trailer.
TEST_P(SameAsWindow, FramesLogLinesAndBoxes)
{
    const Case& c = GetParam();
    QTemporaryDir dir;
    std::vector<std::string> args = {"--verbose", "--profile",
                                     dir.filePath("StageCtrl.ini").toStdString()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (auto& a : args)
        if (a == "FILE") a = dir.filePath("prog.sc1").toStdString();
    std::vector<ProgramStep> steps(3);
    // Gives steps for @1, @2, @1 with directions 0, 1, 0, pulse values 400, 500, 600 and travels
    // of about 0.4, 0.5 and 0.6, so no two steps are alike.
    for (int i = 0; i < 3; ++i) {
        steps[i].address = static_cast<std::uint8_t>(i % 2 + 1);
        steps[i].direction = static_cast<std::uint8_t>(i % 2);
        steps[i].speedIndex = 15;
        steps[i].setPulseValue(400 + 100 * i);
        steps[i].delayMs = 20;
        steps[i].signedTravel = 0.4 + 0.1 * i;
    }
    ASSERT_FALSE(writeProgramFile(dir.filePath("prog.sc1").toStdString(), steps));

    // A lab's profile: stages of the first row at @1..@4 (the aperture row,
    // the start-up default, locks most of the parameter dialog).
    Window w;
    QFile ini(dir.filePath("StageCtrl.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[KVT-XX]\n");
    // Each entry goes to two places: into the file, which stagectl reads, and into the window's
    // profile in memory. They have to stay equal, or the two sides start from different stage
    // types. Entry 0 belongs to @1, so @5 gets no entry and keeps the default.
    for (int entry = 0; entry < 4; ++entry) {
        ini.write(QByteArray("KVT") + QByteArray::number(entry) + "=0\n");
        w.profile.values["KVT-XX"]["KVT" + std::to_string(entry)] = "0";
    }
    // Closing writes out what QFile still buffers; stagectl opens the file from another process
    // and would otherwise find it incomplete.
    ini.close();
    w.connect();
    w.view.files.push_back(dir.filePath("prog.sc1").toStdString());
    c.operate(w);
    std::vector<std::string> expected = w.transcript;
    expected.insert(expected.end(), c.trailer.begin(), c.trailer.end());

    const Outcome got = stagectl(args);
    EXPECT_EQ(joined(got.lines), joined(expected)) << got.err;
    EXPECT_EQ(got.code, c.code) << got.err;
}

const std::vector<std::string> kInfoOf1 = {"model: KVT-7310,Ver01", "address: 1", "flags: 0x00",
                                           "microsteps: 20",        "ramp: 150",  "start-speed: 10",
                                           "key-speed: 17"};

// The custom stage dialog as the operator fills it: "other", the step, the unit, OK.
void customStage(Window& w, const std::string& step, const std::string& unit)
{
    // Has to be set before the caller chooses entry 12, since that choice opens the dialog and
    // runs this handler. step and unit are captured by value because customStage() has returned by
    // then; w is captured by reference and must outlive the handler.
    w.view.dialogs[CustomStageDialog] = [&w, step, unit] {
        w.customDlg.select(CustomKindList, CustomStage::Other);
        w.ctrl.customStage.onCommand(CustomKindList);
        w.customDlg.type(CustomStepValueEdit, step);
        w.ctrl.customStage.onCommand(CustomStepValueEdit);
        w.customDlg.type(CustomUnitEdit, unit);
        w.ctrl.customStage.onCommand(CustomUnitEdit);
        return w.ctrl.customStage.ok();
    };
}

// Each row pairs a command line with the clicks that should send the same frames. Exit status 1
// marks rows where the window refuses or gets no answer; stagectl then has to print whatever box
// the window shows.
const Case kCases[] = {
    {"Scan",
     {"scan"},
     [](Window& w) {
         w.press(ScanButton);
         w.until([&] { return w.ctrl.link.activeOperation != Operation::Scanning; });
     },
     0,
     {}},
    {"Info", {"info", "1"}, [](Window& w) { w.selectAddress(1); }, 0, kInfoOf1},
    {"InfoOfAnAddressNobodyAnswers", {"info", "9"}, [](Window& w) { w.selectAddress(9); }, 1, {}},
    {"StageListed",
     {"stage", "1", "3"},
     [](Window& w) {
         w.selectAddress(1);
         w.choose(StageTypeList, 3);
     },
     0,
     {}},
    {"StageCustom",
     {"stage", "2", "12", "--step", "0.005", "--unit", "um"},
     [](Window& w) {
         w.selectAddress(2);
         customStage(w, "0.005", "um");
         w.choose(StageTypeList, 12);
     },
     0,
     {}},
    {"StageCustomRefused",
     {"stage", "2", "12", "--step", "0", "--unit", "mm"},
     [](Window& w) {
         w.selectAddress(2);
         customStage(w, "0", "mm");
         w.choose(StageTypeList, 12);
     },
     1,
     {}},
    {"Jog",
     {"jog", "1", "--stage", "0", "--dir", "1", "--speed", "12", "--travel", "0.5", "--delay", "5"},
     [](Window& w) {
         w.selectAddress(1);
         w.choose(StageTypeList, 0);
         w.choose(DirectionList, 1);
         // --speed counts from 1 and the list from 0, so speed 12 is entry 11. --dir 1 needs no
         // such shift and is entry 1.
         w.choose(SpeedList, 11);
         w.type(TravelEdit, "0.5");
         w.type(DelayEdit, "5");
         w.runToEnd(JogButton);
     },
     0,
     {}},
    {"JogWithATravelThePanelRefuses",
     {"jog", "1", "--travel", "-1"},
     [](Window& w) {
         w.selectAddress(1);
         w.type(TravelEdit, "-1");
         w.press(JogButton);
     },
     1,
     {}},
    {"RunTwice",
     {"run", "FILE", "--cycles", "2"},
     [](Window& w) {
         // Sequential is the mode that stagectl takes from the .sc1 ending when --mode is not
         // given; the window needs it set by hand.
         w.press(SequentialRadio);
         w.press(LoadButton);
         w.type(CyclesEdit, "2");
         w.runToEnd(RunButton);
     },
     0,
     {}},
    {"Write",
     {"write", "2", "--flags", "0x12", "--ramp", "100", "--microsteps", "40", "--start-speed", "8"},
     [](Window& w) {
         w.selectAddress(2);
         // Like customStage(), the handler has to be in place before ParamButton opens the dialog.
         // pick() both selects an entry and reports it, while the check boxes are only set, so
         // save() has to pick them up at the end.
         w.view.dialogs[ParamDialog] = [&w] {
             auto pick = [&](int ctl, int index) {
                 w.paramDlg.select(ctl, index);
                 w.ctrl.paramDialog.onCommand(ctl);
             };
             pick(ParamMicrostepList, microstepCodeOf(40));
             w.paramDlg.type(ParamStepFactorEdit, "100");
             pick(ParamStartSpeedList, 7);
             // --flags 0x12 is 0x10 plus 0x02. Here the byte is spread over the controls: pulse
             // output checked and decay entry 1, with the other boxes clear and input radio 0.
             w.paramDlg.checked[ParamReturnCheck] = false;
             w.paramDlg.checked[ParamPulseOutputCheck] = true;
             w.paramDlg.checked[ParamControlInputCheck] = false;
             w.paramDlg.select(ParamDecayList, 1);
             for (int r : {ParamInputRadio0, ParamInputRadio1, ParamInputRadio2, ParamInputRadio3})
                 w.paramDlg.checked[r] = r == ParamInputRadio0;
             return w.ctrl.paramDialog.save();
         };
         w.press(ParamButton);
         w.until([&] { return w.ctrl.link.activeOperation != Operation::WritingParameters; });
     },
     0,
     {}},
    {"PulseNotAllowed",
     {"pulse", "2", "--high", "5", "--low", "5", "--count", "3"},
     [](Window& w) {
         // @2 has not been given the flag for pulse output here, so the button is expected to end
         // in a refusal; no handler for a pulse dialog is set.
         w.selectAddress(2);
         w.press(PulseButton);
     },
     1,
     {}},
    {"Aperture",
     {"aperture", "5"},
     [](Window& w) {
         // @5 has no profile entry and so keeps the default aperture row, the one that allows this
         // command.
         w.selectAddress(5);
         w.press(ApertureButton);
         w.advance(500);
     },
     0,
     {"diameter: 25 mm"}},
};

// The last argument names the tests after Case::name, so a name has to be unique and made of
// letters, digits and underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Stagectl, SameAsWindow, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Arguments that cannot be carried out.

struct BadArgs {
    std::vector<std::string> args;
    // 2 stands for a command line that is wrong in itself, 1 for one that is well formed but
    // cannot be carried out.
    int code;
    const char* says;  // on standard error
};

TEST(StagectlArguments, RefusedWithAClearMessage)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("prog.sc1").toStdString();
    // The row with --mode sync2 expects 2, while running an empty file gives 1, so this file also
    // shows that the mode is checked against the .sc1 ending before the steps matter.
    ASSERT_FALSE(writeProgramFile(file, {}));
    const std::string profile = dir.filePath("p.ini").toStdString();
    const BadArgs table[] = {
        {{}, 2, "no command given"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"info"}, 2, "info takes ADDR"},
        {{"info", "0"}, 2, "ADDR must be an integer 1..15, not '0'"},
        {{"info", "16"}, 2, "ADDR must be an integer 1..15, not '16'"},
        {{"info", "1", "--travel", "3"}, 2, "unknown option --travel for info"},
        {{"stage", "1", "13"}, 2, "ROW must be an integer 0..12"},
        {{"stage", "1", "12"}, 2, "stage type 12 needs --step VALUE and --unit TEXT"},
        {{"jog", "1", "--travel", "ten"}, 2, "--travel must be a number, not 'ten'"},
        {{"jog", "1"}, 2, "jog needs --travel"},
        {{"jog", "1", "--travel", "1", "--dir", "2"}, 2, "--dir must be an integer 0..1"},
        {{"run", dir.filePath("missing.sc1").toStdString()}, 1, "cannot read the program file"},
        {{"run", file, "--mode", "sync2"}, 2, "does not fit the file"},
        {{"run", dir.filePath("prog.txt").toStdString()}, 2, "give --mode"},
        {{"write", "1", "--microsteps", "7"}, 2, "--microsteps must be one of"},
        {{"write", "1", "--flags", "0x100"}, 2, "--flags must be a byte"},
        {{"--bus", "1:7310,1:7310", "scan"}, 2, "given twice"},
        {{"--timeout", "soon", "scan"}, 2, "--timeout must be a number"},
        {{"--port", "/dev/no-such-tty", "info", "1"}, 1, ""},
        {{"--timeout", "0.3", "scan"}, 1, "gave up after 0.3 s"},
        {{"aperture", "1"}, 1, "is off: the stage type of @1 is not the motorized aperture"},
    };
    for (const BadArgs& b : table) {
        std::vector<std::string> args = {"--profile", profile};
        args.insert(args.end(), b.args.begin(), b.args.end());
        const Outcome o = stagectl(args);
        const std::string what = joined(b.args);
        EXPECT_EQ(o.code, b.code) << what << o.err;
        EXPECT_NE(o.err.find(b.says), std::string::npos) << what << o.err;
        if (b.code == 2) {
            EXPECT_NE(o.err.find("usage: stagectl"), std::string::npos) << what;
        }
    }
}

// --lang en: the panel's messages in English, the reply lines, the settings
// and the exit codes as in Chinese.
TEST(StagectlLanguage, EnglishMessagesSameExitCodes)
{
    QTemporaryDir dir;
    const std::string profile = dir.filePath("p.ini").toStdString();
    const Outcome zh = stagectl({"--profile", profile, "info", "1"});
    const Outcome en = stagectl({"--profile", profile, "--lang", "en", "info", "1"});
    EXPECT_EQ(zh.code, 0) << zh.err;
    EXPECT_EQ(en.code, 0) << en.err;
    // Has to stop the test on a difference, since the loop reads both lists with one index.
    ASSERT_EQ(en.lines.size(), zh.lines.size()) << joined(en.lines);
    for (std::size_t i = 0; i < en.lines.size(); ++i) {
        if (zh.lines[i].rfind("message: ", 0) == 0) continue;
        EXPECT_EQ(en.lines[i], zh.lines[i]) << "only the messages change";
    }
    EXPECT_NE(joined(en.lines).find("message: Controller KVT-7310,Ver01 connected\n"), std::string::npos)
        << joined(en.lines);
    EXPECT_NE(joined(zh.lines).find("message: 控制器KVT-7310,Ver01连接成功\n"), std::string::npos);

    // No controller at @9: the same failure, said in English.
    const Outcome none = stagectl({"--profile", profile, "--lang", "en", "info", "9"});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(joined(none.lines),
              "message: The controller at this address does not answer. Please check the address "
              "and the wiring!\n");

    const Outcome bad = stagectl({"--profile", profile, "--lang", "fr", "info", "1"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--lang takes zh or en, not 'fr'"), std::string::npos) << bad.err;
}

TEST(StagectlArguments, PortsListTheSimulatedBusLastAndHelpIsNoError)
{
    Outcome o = stagectl({"ports"});
    EXPECT_EQ(o.code, 0) << o.err;
    ASSERT_FALSE(o.lines.empty());
    EXPECT_EQ(o.lines.back(), "sim");
    o = stagectl({"--help"});
    EXPECT_EQ(o.code, 0);
    EXPECT_EQ(o.lines.at(0).rfind("usage: stagectl", 0), 0u);
}

TEST(StagectlEstimate, PrintsDurationAndNetTravelWithoutAPort)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("two.sc2").toStdString();
    std::vector<ProgramStep> steps(4);
    // Makes two pairs of @1 and @2. Over two cycles each axis moves four times: @1 goes 4 x 2.0 =
    // +8 and @2 goes 4 x -1.5 = -6, the net travels expected below.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].address = static_cast<std::uint8_t>(1 + i % 2);
        steps[i].speedIndex = 19;
        steps[i].setPulseValue(23697);  // one second at speed 19
        steps[i].signedTravel = i % 2 ? -1.5 : 2.0;
    }
    ASSERT_FALSE(writeProgramFile(file, steps));
    // A port that does not exist: estimate never opens one.
    const Outcome o = stagectl({"--port", "/dev/nonexistent", "estimate", file, "--cycles", "2"});
    EXPECT_EQ(o.code, 0) << o.err;
    const RunEstimate e = estimateRun(steps, RunMode::Sync2, 2);
    // Rounds microseconds to the nearest millisecond: 4000499 gives 4000 and 4000500 gives 4001.
    const std::int64_t ms = (e.totalUs + 500) / 1000;
    char duration[32];
    // Hours and minutes are written as fixed text, so this holds only while the estimate stays
    // below a minute; 4 s and 50 ms would give 0:00:04.050.
    std::snprintf(duration, sizeof duration, "0:00:%02lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    EXPECT_EQ(o.lines, (std::vector<std::string>{"steps: 4 x 2 cycles",
                                                 std::string("duration: ") + duration,
                                                 "travel @1: +8", "travel @2: -6"}));
    EXPECT_GT(ms, 4000);  // four group moves of a second each at least
    EXPECT_EQ(stagectl({"estimate", file, "--cycles", "0"}).code, 2);
    EXPECT_EQ(stagectl({"estimate", dir.filePath("none.sc1").toStdString()}).code, 1);
}

// Numbers past what a line or a 64-bit count holds are said, never cut or
// wrapped below zero.
TEST(StagectlEstimate, AHugeDurationIsRefusedAndAFarTravelPrintedWhole)
{
    QTemporaryDir dir;
    const std::string longest = dir.filePath("longest.sc1").toStdString();
    // 3000 steps at 10000 cycles are 30 million moves. The second call below puts 10 cycles at
    // some 35 centuries, so 10000 cycles come to about 35000, while a signed 64-bit count of
    // microseconds ends near 2900 centuries. The cycles alone decide on which side of the limit a
    // call falls.
    std::vector<ProgramStep> steps(3000);
    for (auto& s : steps) {
        s.address = 1;
        s.speedIndex = 1;
        s.setPulseValue(0xFFFFFFFFu);
        s.delayMs = kMaxDelayMs;
        s.signedTravel = 1;
    }
    ASSERT_FALSE(writeProgramFile(longest, steps));
    Outcome o = stagectl({"estimate", longest, "--cycles", "10000"});
    EXPECT_EQ(o.code, 1) << joined(o.lines);
    EXPECT_EQ(o.lines, std::vector<std::string>{});
    // 2562047788 is the number of whole hours in 2^63 - 1 microseconds: 9223372036854775807 /
    // 3600000000 is a little over it.
    EXPECT_EQ(o.err, "stagectl: the run would last longer than 2562047788 hours; no estimate\n");
    o = stagectl({"estimate", longest, "--cycles", "10"});
    EXPECT_EQ(o.code, 0) << o.err;
    ASSERT_EQ(o.lines.size(), 3u) << joined(o.lines);
    // Some 35 centuries, in hours.
    const std::string hours =
        std::to_string(estimateRun(steps, RunMode::Sequential, 10).totalUs / 3600000000);
    EXPECT_EQ(o.lines[1].rfind("duration: " + hours + ":", 0), 0u) << o.lines[1];
    EXPECT_EQ(o.lines[2], "travel @1: +30000");

    const std::string far = dir.filePath("far.sc1").toStdString();
    steps.assign(1, steps[0]);
    steps[0].setPulseValue(10);
    steps[0].delayMs = 0;
    steps[0].signedTravel = 1e300;
    ASSERT_FALSE(writeProgramFile(far, steps));
    o = stagectl({"estimate", far, "--cycles", "3"});
    EXPECT_EQ(o.code, 0) << o.err;
    ASSERT_EQ(o.lines.size(), 3u) << joined(o.lines);
    EXPECT_EQ(o.lines[2], "travel @1: +3e+300");
    steps[0].signedTravel = -0.1;
    ASSERT_FALSE(writeProgramFile(far, steps));
    o = stagectl({"estimate", far, "--cycles", "3"});
    ASSERT_EQ(o.lines.size(), 3u) << joined(o.lines);
    // In doubles three times -0.1 is -0.30000000000000004; the rounding error must not reach the
    // printed line.
    EXPECT_EQ(o.lines[2], "travel @1: -0.3");
}

// estimate and plot describe only runs that can start: a file `run` refuses
// is refused with run's own words.
TEST(StagectlEstimate, EstimateAndPlotRefuseWhatRunRefuses)
{
    QTemporaryDir dir;
    const std::string profile = dir.filePath("p.ini").toStdString();
    auto write = [&](const char* name, const std::string& text) {
        const std::string path = dir.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    std::string junk;
    for (int i = 0; i < 9 * 3 + 1; ++i) junk += "abcdefgh\n";  // three steps of nothing and a line
    auto step = [](int address, int speed) {
        ProgramStep s;
        s.address = static_cast<std::uint8_t>(address);
        s.speedIndex = static_cast<std::uint8_t>(speed);
        s.setPulseValue(100);
        return programFileText({s});
    };
    // speed.sc1 has speed index 20 in its second step, one past the 19 used elsewhere here;
    // group.sc2 names @1 twice in a pair that would start together.
    const std::string files[] = {
        write("junk.sc1", junk),
        write("speed.sc1", step(1, 19) + step(2, 20)),
        write("group.sc2", step(1, 19) + step(1, 19)),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const Outcome run = stagectl({"--profile", profile, "run", file});
        EXPECT_EQ(run.code, 1);
        ASSERT_FALSE(run.lines.empty());
        // run shows its refusal as a box, while estimate and plot print the same text after their
        // own prefix on standard error, so the box's prefix is cut to compare the bare text.
        const std::string box = run.lines.back().substr(std::string("message: ").size());
        const Outcome estimate = stagectl({"estimate", file});
        EXPECT_EQ(estimate.code, 1) << joined(estimate.lines);
        EXPECT_EQ(estimate.lines, std::vector<std::string>{});
        EXPECT_EQ(estimate.err, "stagectl: " + box + "\n");
        const std::string picture = dir.filePath("path.svg").toStdString();
        const Outcome plot = stagectl({"--profile", profile, "plot", file, "--out", picture});
        EXPECT_EQ(plot.code, 1);
        EXPECT_NE(plot.err.find("stagectl: " + box + "\n"), std::string::npos) << plot.err;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(picture)));
    }
}

TEST(StagectlArguments, APortThatCannotBeOpenedShowsThePortsText)
{
    QTemporaryDir dir;
    const Outcome o = stagectl({"--profile", dir.filePath("p.ini").toStdString(), "--port",
                                "/dev/no-such-tty", "info", "1"});
    EXPECT_EQ(o.code, 1);
    ASSERT_FALSE(o.lines.empty());
    EXPECT_EQ(o.lines[0].rfind("message: ", 0), 0u) << joined(o.lines);
    EXPECT_EQ(o.lines.size(), 1u) << "nothing is sent: " << joined(o.lines);
}

// A terminal this user may not open: the port's own text, then which port and
// what to do, as the panel shows it. Run as nobody where the tests run as root.
TEST(StagectlArguments, APortWithoutRightsSaysHowToGetThem)
{
    // O_NOCTTY keeps the new terminal from becoming the controlling one of the test. grantpt() and
    // unlockpt() have to succeed before the other side can be opened.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string path = ptsname(master);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder is made for its owner alone; the user that setpriv switches to has to enter it,
    // run the copy and write the profile there.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther);
    const std::string profile = dir.filePath("p.ini").toStdString();
    Outcome o;
    // Root passes the check of mode bits, so as root the mode alone would refuse nothing. stagectl
    // then runs as user 65534 without groups, and 0600 leaves the terminal to its owner.
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        // A copy nobody can reach, wherever the build folder is.
        const QString copy = dir.filePath("stagectl");
        ASSERT_TRUE(QFile::copy(QStringLiteral(STAGECTL_PATH), copy));
        QProcess p;
        p.start(QStringLiteral("setpriv"),
                qargs({"--reuid=65534", "--regid=65534", "--clear-groups", copy.toStdString(),
                       "--profile", profile, "--port", path, "info", "1"}));
        ASSERT_TRUE(p.waitForStarted(5000)) << "setpriv (util-linux) is missing";
        ASSERT_TRUE(p.waitForFinished(30000));
        o.code = p.exitCode();
        o.lines = splitLines(p.readAllStandardOutput());
        o.err = p.readAllStandardError().toStdString();
    } else {
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
        o = stagectl({"--profile", profile, "--port", path, "info", "1"});
    }
    // Read before the master is closed, because the terminal's path goes away with it. chmod has
    // changed the mode but not the group.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    close(master);
    // Null when the group id has no name; the hint then falls back to the wording without a group,
    // as it does for root.
    const group* g = getgrgid(st.st_gid);
    const std::string owner = g ? g->gr_name : "";
    const std::string hint =
        owner.empty() || owner == "root"
            ? fill(kPortNoPermissionAnyGroup, path)
            : fill(kPortNoPermission, path, owner);
    EXPECT_EQ(o.code, 1) << o.err;
    ASSERT_GE(o.lines.size(), 2u) << joined(o.lines) << o.err;
    EXPECT_EQ(o.lines[0].rfind("message: ", 0), 0u) << "the port's own text first: " << o.lines[0];
    EXPECT_GT(o.lines[0].size(), std::string("message: ").size());
    EXPECT_EQ(joined({o.lines.begin() + 1, o.lines.end()}), hint + "\n");
}

// ---- stagesim's terminal: settings written by one call stay for the next.

TEST(StagectlPty, StageWritePulseAndRunOnStagesim)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--time-scale"), QStringLiteral("0.1")}));
    QTemporaryDir dir;
    const std::string file = dir.filePath("prog.sc2").toStdString();
    std::vector<ProgramStep> steps(2);
    for (int i = 0; i < 2; ++i) {
        steps[i].address = static_cast<std::uint8_t>(i + 1);
        steps[i].speedIndex = 19;
        steps[i].setPulseValue(2000);
        steps[i].signedTravel = 2;
    }
    ASSERT_FALSE(writeProgramFile(file, steps));
    const std::vector<std::string> common = {"--port", sim.path, "--profile",
                                             dir.filePath("p.ini").toStdString()};
    // args is a copy, so the common options can be put in front of it. Each call is a new process:
    // what lasts between calls is in stagesim or in the profile.
    auto call = [&](std::vector<std::string> args) {
        args.insert(args.begin(), common.begin(), common.end());
        return stagectl(args);
    };

    // The stage type goes into the profile; the next call finds it there.
    Outcome o = call({"stage", "3", "0"});
    ASSERT_EQ(o.code, 0) << joined(o.lines) << o.err;
    // Flag 0x02 is the pulse output; without it the pulse command below would be refused as in
    // PulseNotAllowed.
    o = call({"write", "3", "--flags", "2"});
    ASSERT_EQ(o.code, 0) << joined(o.lines) << o.err;
    EXPECT_EQ(o.lines.back(), "message: 写控制器参数完毕！");

    o = call({"pulse", "3", "--high", "5", "--low", "5", "--count", "3"});
    EXPECT_EQ(o.code, 0) << joined(o.lines) << o.err;
    EXPECT_EQ(o.lines.back(), "#03 O 00 03 00 00 00 ") << joined(o.lines);

    o = call({"--verbose", "run", file});
    EXPECT_EQ(o.code, 0) << joined(o.lines) << o.err;
    // Synchronized: both axes get their settings, then one broadcast start.
    const std::vector<std::string> frames = [&] {
        std::vector<std::string> f;
        for (const auto& l : o.lines)
            if (l.rfind("> ", 0) == 0) f.push_back(l);
        return f;
    }();
    // The fourth byte is the address. It is 00 here for all controllers, where the start of a move
    // of @1 alone carries 01, as in the reader test below.
    EXPECT_NE(std::find(frames.begin(), frames.end(), "> 11 11 40 00 47 00 00 00 00 00"),
              frames.end())
        << joined(frames);
    EXPECT_EQ(o.lines.back(), "message: 方案执行完毕!");
}

// The new address is the last frame the write sends; stagectl closes the port
// right after it, and the frame must still reach the controller.
TEST(StagectlPty, ANewAddressWrittenJustBeforeTheCloseTakesEffect)
{
    Stagesim sim;
    // A single controller at @2, so nothing can answer at @5 unless the write took effect.
    ASSERT_TRUE(sim.start({QStringLiteral("--controllers"), QStringLiteral("2:7310")}));
    QTemporaryDir dir;
    const std::vector<std::string> common = {"--port", sim.path, "--profile",
                                             dir.filePath("p.ini").toStdString()};
    auto call = [&](std::vector<std::string> args) {
        args.insert(args.begin(), common.begin(), common.end());
        return stagectl(args);
    };
    Outcome o = call({"write", "2", "--address", "5"});
    ASSERT_EQ(o.code, 0) << joined(o.lines) << o.err;
    EXPECT_EQ(o.lines.back(), "message: 写控制器参数完毕！");
    o = call({"info", "5"});
    ASSERT_EQ(o.code, 0) << joined(o.lines) << o.err;
    EXPECT_NE(std::find(o.lines.begin(), o.lines.end(), "address: 5"), o.lines.end())
        << joined(o.lines);
}

// ---- Ctrl-C: the run stops after the move on the line, nothing leaves after
// it, the program ends with 130 and the profile is still written.

TEST(StagectlInterrupt, CtrlCDuringARunStopsSendingAndExitsWith130)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("-v")}));
    QTemporaryDir dir;
    const std::string file = dir.filePath("long.sc1").toStdString();
    // Forty long moves leave time to interrupt the first one; the message checked below expects
    // exactly 1 of 40 steps done.
    std::vector<ProgramStep> steps(40);
    for (auto& s : steps) {
        s.address = 1;
        s.speedIndex = 1;
        s.setPulseValue(5000);
        s.signedTravel = 5;
    }
    ASSERT_FALSE(writeProgramFile(file, steps));
    const QString profile = dir.filePath("p.ini");
    QProcess p;
    p.start(QStringLiteral(STAGECTL_PATH),
            {"--verbose", "--port", QString::fromStdString(sim.path), "--profile", profile, "run",
             QString::fromStdString(file)});
    ASSERT_TRUE(p.waitForStarted(5000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // The reply #01 G shows that the first move is on its way. It can arrive split over two reads,
    // so the search runs over all output so far.
    while (!out.contains("#01 G") && t.elapsed() < 10000) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("#01 G")) << out.toStdString();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(10000));
    // A process killed by SIGINT would count as crashed here; stagectl has to catch the signal and
    // exit with 128 + 2 itself.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 130);
    out += p.readAllStandardOutput();
    EXPECT_FALSE(out.contains("方案执行完毕")) << out.toStdString();
    EXPECT_TRUE(out.contains("message: 运行已停止：已完成1步，共40步。")) << out.toStdString();
    // Nothing in this test creates the profile beforehand, so its existence shows that stagectl
    // saved it.
    EXPECT_TRUE(QFile::exists(profile));

    // What reached the line is exactly what was printed before the interrupt.
    std::vector<std::string> printed, received;
    for (const auto& l : splitLines(out))
        if (l.rfind("> ", 0) == 0) printed.push_back(l.substr(2));
    QElapsedTimer settle;
    settle.start();
    QByteArray log;
    // Reads for a fixed 300 ms, as stagesim may log the last frames after stagectl has ended, and
    // a frame that should not have been sent must have time to show.
    while (settle.elapsed() < 300) {
        sim.proc.waitForReadyRead(50);
        log += sim.proc.readAllStandardError();
    }
    for (const auto& l : splitLines(log))
        if (l.rfind("frame ", 0) == 0) received.push_back(l.substr(6));
    EXPECT_EQ(joined(received), joined(printed));
}

// A reader that goes away (stagectl run ... | head) stops the run as the
// first Ctrl-C does: the move on the line ends, the profile is saved, and
// stagectl ends by itself rather than by SIGPIPE.
TEST(StagectlInterrupt, AReaderThatGoesAwayStopsTheRunAndSavesTheProfile)
{
    Stagesim sim;
    ASSERT_TRUE(
        sim.start({QStringLiteral("-v"), QStringLiteral("--time-scale"), QStringLiteral("0.2")}));
    QTemporaryDir dir;
    const std::string file = dir.filePath("long.sc1").toStdString();
    std::vector<ProgramStep> steps(40);
    for (auto& s : steps) {
        s.address = 1;
        s.speedIndex = 1;
        s.setPulseValue(5000);
        s.signedTravel = 5;
    }
    ASSERT_FALSE(writeProgramFile(file, steps));
    const std::string profile = dir.filePath("p.ini").toStdString();
    // Pipes of its own let the test close the reading end of standard output while it goes on
    // reading standard error.
    int out[2], err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has to close its copies of the reading ends: while it held out[0] itself, writing
    // to the pipe would not fail after the test closed its end. _exit(127) is reached only if
    // execl() fails and skips the exit handlers of the test program.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
        ::execl(STAGECTL_PATH, STAGECTL_PATH, "--port", sim.path.c_str(), "--profile",
                profile.c_str(), "run", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    std::string seen;
    char b[256];
    // Searches before it reads, so it does not block on a read once the reply has been seen; end
    // of file or an error ends it too.
    for (ssize_t n;
         seen.find("#01 G") == std::string::npos && (n = ::read(out[0], b, sizeof b)) > 0;)
        seen.append(b, static_cast<std::size_t>(n));
    ASSERT_NE(seen.find("#01 G"), std::string::npos) << seen;
    ::close(out[0]);  // the reader goes: the next line cannot be written
    std::string said;
    // read() returns 0 only when no writing end is left. The parent closed its copy right after
    // the fork, so this loop ends when stagectl does.
    for (ssize_t n; (n = ::read(err[0], b, sizeof b)) > 0;)
        said.append(b, static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // 128 + 13, the status a shell reports for a death by SIGPIPE, here given by a normal exit.
    EXPECT_EQ(WEXITSTATUS(status), 141);
    // What the stop waits for, and about how long, as the window says it.
    EXPECT_TRUE(said.starts_with("stagectl: standard output was closed; 正在停止：等待@1当前移动结束（约0:00:"))
        << said;
    EXPECT_TRUE(said.ends_with("） (Ctrl-C ends at once)\n")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_TRUE(QFile::exists(QString::fromStdString(profile)));

    // The run went no further than the move after the one on the line.
    QElapsedTimer settle;
    settle.start();
    QByteArray log;
    while (settle.elapsed() < 300) {
        sim.proc.waitForReadyRead(50);
        log += sim.proc.readAllStandardError();
    }
    // Counts the start frames of @1. One is on the line when the reader goes; stagectl notices
    // only when it next prints, and by then a second may have left, hence the limit of 2.
    int starts = 0;
    for (const auto& l : splitLines(log))
        if (l.rfind("frame 11 11 40 01 47", 0) == 0) ++starts;
    EXPECT_GE(starts, 1);
    EXPECT_LE(starts, 2) << log.toStdString();
}

// ---- Files that must not hang, bloat or fail silently.

std::string wholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A profile that is a named pipe would hang start-up, one far larger than a
// profile would be read whole and rewritten, one that cannot be read would be
// taken as empty: none is touched, the command runs on the defaults and its
// exit status is its own.
TEST(StagectlProfile, NotAPlainFileTooLargeOrUnreadableIsNeitherReadNorWritten)
{
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("fifo.ini").toStdString();
    // Opening a pipe for reading blocks until someone opens it for writing, and nobody does here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir.filePath("big.ini").toStdString();
    {
        std::ofstream out(big, std::ios::binary);
        // The filler is a comment line as long as the limit, so the other 18 bytes put the file
        // just above it. The KVT1 entry in front is well formed, which leaves the size as the
        // reason to refuse.
        out << "[KVT-XX]\nKVT1=3\n;" << std::string(kProfileMaxBytes, '#') << "\n";
    }
    const std::string bigBefore = wholeFile(big);
    const std::pair<std::string, std::string> table[] = {
        {fifo, " 不是普通文件，未读取也不会改写，本次使用默认设置。\n"},
        {big, " 超过1MB，不是本程序的配置文件，未读取也不会改写，本次使用默认设置。\n"},
#if defined(__linux__)
        // Its first read fails, for root too.
        {"/proc/self/mem", " 无法读取（没有读取权限或读取出错），不会改写，本次使用默认设置。\n"},
#endif
    };
    for (const auto& [path, says] : table) {
        // stage 1 0 is a command that would normally save the profile, so the check covers writing
        // as well as reading. The limit of 20 s ends the wait if stagectl hangs on the pipe.
        const Outcome o = stagectl({"--profile", path, "stage", "1", "0"}, 20000);
        EXPECT_EQ(o.code, 0) << path << o.err;
        EXPECT_EQ(o.err, "stagectl: 配置文件 " + path + says);
    }
    // A save that puts a new file in the old one's place would turn the pipe into a plain file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(wholeFile(big), bigBefore);
}

TEST(StagectlProfile, ProfileThatCannotBeWrittenIsSaidOnStandardError)
{
    QTemporaryDir dir;
    // A plain file stands where the profile's folder would be made (root too).
    std::ofstream(dir.filePath("taken").toStdString()) << "x";
    const std::string profile = dir.filePath("taken/p.ini").toStdString();
    const Outcome o = stagectl({"--profile", profile, "stage", "1", "0"});
    // The command itself succeeded; a profile that is not saved is reported but does not change
    // the exit status.
    EXPECT_EQ(o.code, 0);
    // The journal beside it cannot be made either: said once the call holds the line.
    EXPECT_EQ(o.err, "stagectl: 位置日志未启用，本次崩溃后位置将为未知：the positions journal's lock " + profile +
                         ".journal.lock cannot be opened: Not a directory; positions are not journaled this time\n"
                         "stagectl: 配置文件 " + profile + " 无法写入，本次的台型和分辨率设置未能保存！\n");
}

TEST(StagectlRun, EmptyProgramFileSaysSoAndFails)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("empty.sc1").toStdString();
    // An empty list is written without an error, so the refusal comes from a readable file without
    // steps, not from a missing one.
    ASSERT_FALSE(writeProgramFile(file, {}));
    const Outcome o = stagectl({"--profile", dir.filePath("p.ini").toStdString(), "run", file});
    EXPECT_EQ(o.code, 1);
    ASSERT_FALSE(o.lines.empty());
    EXPECT_EQ(o.lines.back(), "message: 方案文件 " + file + " 是空的，其中没有命令。");
}

}  // namespace
}  // namespace kvt

int main(int argc, char** argv)
{
    // Served ports in a folder of this run's own: a panel the developer has
    // open, or another test binary's, is never attached to.
    QTemporaryDir runtime;
    // Set before any test runs, because the processes the tests start inherit it. runtime lives
    // until main() returns and is then removed with what is in it.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
