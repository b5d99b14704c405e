// The status line, the progress figures and the positions table through a
// run, a jog and a scan on the simulated bus.
#include <gtest/gtest.h>

#include <cstdlib>

#include "panel/panel_status.h"
#include "program/run_estimate.h"
#include "rig/make_step.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

constexpr std::uint32_t kOneSecond = 23697;  // pulses at speed 19

TEST(PanelStatus, FollowsASequentialRunFromItsPlanToItsEnd)
{
    SimRig rig;
    rig.bus.setPacing(true);  // bytes take their line time, as the estimate counts them
    rig.connect();
    EXPECT_EQ(statusLine(panelStatus(rig.ctrl)), "COM1 已打开 · 空闲");
    for (int a = 1; a <= 3; ++a) rig.ctrl.records.ofAddress(a).stageType = StageKvtA;
    rig.ctrl.records.ofAddress(3).stageType = StageKvtF1;
    const std::vector<ProgramStep> steps = {makeStep(1, 0, 19, kOneSecond, 0, 1.5),
                                            makeStep(2, 0, 19, kOneSecond, 500, 2),
                                            makeStep(3, 1, 19, kOneSecond, 0, -90)};
    rig.ctrl.program.replace(steps);
    rig.ctrl.panel.totalCount = 3;
    // Up to the panel's own limit the plan takes the typed count; beyond it,
    // or with no count, the cycles the panel last read.
    rig.type(CyclesEdit, "10000");
    EXPECT_EQ(panelStatus(rig.ctrl).plannedMs,
              estimateRun(steps, RunMode::Sequential, 10000).totalUs / 1000);
    for (const char* typed : {"10001", "2x"}) {
        rig.type(CyclesEdit, typed);
        EXPECT_EQ(timeLine(panelStatus(rig.ctrl)),
                  "预计 " + formatDuration(estimateRun(steps, RunMode::Sequential, 1).totalUs / 1000))
            << typed;
    }
    rig.type(CyclesEdit, "2");
    const std::int64_t planned = estimateRun(steps, RunMode::Sequential, 2).totalUs / 1000;
    EXPECT_GT(planned, 6500);
    EXPECT_LT(planned, 8000);
    EXPECT_EQ(timeLine(panelStatus(rig.ctrl)), "预计 " + formatDuration(planned));
    EXPECT_TRUE(panelStatus(rig.ctrl).axes.empty());  // nothing learned yet

    rig.press(RunButton);
    const std::int64_t start = rig.clock.now();
    while (!rig.ctrl.engine.moving(2) && rig.clock.now() - start < 5000) rig.advance(1);
    PanelStatus s = panelStatus(rig.ctrl);
    ASSERT_TRUE(s.running);
    EXPECT_EQ(s.progress.done, 1u);
    EXPECT_EQ(s.progress.total, 6u);
    EXPECT_EQ(s.runStep, 1u);
    EXPECT_EQ(s.activity, "运行第2步，共6步");
    ASSERT_EQ(s.axes.size(), 2u);
    EXPECT_EQ(s.axes[0].address, 1);
    EXPECT_EQ(s.axes[0].stage, "KVT-ASeries");
    EXPECT_EQ(s.axes[0].position, "1.5 mm");
    EXPECT_FALSE(s.axes[0].moving);
    EXPECT_EQ(s.axes[1].address, 2);
    EXPECT_TRUE(s.axes[1].moving);
    EXPECT_EQ(statusLine(s), "COM1 已打开 · 运行第2步，共6步 · 剩余 " + formatDuration(s.progress.leftMs));

    // Half way through, elapsed and left add up to the plan.
    rig.advance(2000);
    s = panelStatus(rig.ctrl);
    EXPECT_EQ(s.progress.elapsedMs, rig.clock.now() - start);
    EXPECT_LE(std::abs(s.progress.elapsedMs + s.progress.leftMs - planned), planned / 200)
        << s.progress.elapsedMs << " + " << s.progress.leftMs << " against " << planned;
    EXPECT_EQ(timeLine(s), "已用 0:00:0" + std::to_string(s.progress.elapsedMs / 1000) + "  剩余 " +
                               formatDuration(s.progress.leftMs));

    // The second cycle runs the program's steps again: the step shown is the
    // program's, the counts and the time left are the run's.
    while (!(rig.ctrl.engine.moving(2) && rig.ctrl.panel.doneCount == 4) &&
           rig.clock.now() - start < 15000)
        rig.advance(1);
    s = panelStatus(rig.ctrl);
    ASSERT_TRUE(s.running);
    EXPECT_EQ(s.progress.done, 4u);
    EXPECT_EQ(s.runStep, 1u);
    EXPECT_EQ(s.activity, "运行第5步，共6步");
    EXPECT_LE(std::abs(s.progress.elapsedMs + s.progress.leftMs - planned), planned / 200)
        << s.progress.elapsedMs << " + " << s.progress.leftMs << " against " << planned;

    rig.advance(10000);
    s = panelStatus(rig.ctrl);
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.activity, "空闲");
    ASSERT_EQ(s.axes.size(), 3u);
    EXPECT_EQ(s.axes[0].position, "3 mm");
    EXPECT_EQ(s.axes[1].position, "4 mm");
    EXPECT_EQ(s.axes[2].position, "-180 deg");
    for (const AxisRow& r : s.axes) EXPECT_FALSE(r.moving) << r.address;
    EXPECT_EQ(timeLine(s), "");  // the run emptied the program
}

TEST(PanelStatus, SyncGroupMembersMoveTogether)
{
    SimRig rig;
    rig.connect();
    rig.ctrl.program.replace({makeStep(1, 0, 19, kOneSecond, 0, 1), makeStep(2, 0, 19, kOneSecond, 0, 1)});
    rig.ctrl.progState.runMode = RunMode::Sync2;
    rig.ctrl.progState.autoSequence = 1;
    rig.press(RunButton);
    while (!rig.ctrl.engine.moving(1) && rig.clock.now() < 5000) rig.advance(1);
    const PanelStatus s = panelStatus(rig.ctrl);
    ASSERT_EQ(s.axes.size(), 2u);
    EXPECT_TRUE(s.axes[0].moving);
    EXPECT_TRUE(s.axes[1].moving);
    EXPECT_EQ(s.progress.done, 0u);
    EXPECT_EQ(s.progress.total, 2u);
}

TEST(PanelStatus, AJogAndASettingsReadNameTheirAddress)
{
    SimRig rig;
    rig.connect();
    rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
    rig.choose(AddressList, 0);
    EXPECT_EQ(panelStatus(rig.ctrl).activity, "正在读取@1");
    rig.advance(100);
    PanelStatus s = panelStatus(rig.ctrl);
    ASSERT_EQ(s.axes.size(), 1u);
    EXPECT_EQ(s.axes[0].model, "KVT-7310,Ver01");
    rig.type(TravelEdit, "1");
    rig.press(JogButton);
    EXPECT_EQ(statusLine(panelStatus(rig.ctrl)).rfind("COM1 已打开 · 点动@1 · 剩余 0:00:0", 0), 0u);
}

TEST(PanelStatus, ASynchronizedRunCountsGroupsAndAStageResetIsNamed)
{
    SimRig rig;
    rig.connect();
    std::vector<ProgramStep> steps;
    for (int g = 0; g < 3; ++g)
        for (int a = 1; a <= 2; ++a) steps.push_back(makeStep(a, 0, 19, kOneSecond, 0, 1));
    rig.ctrl.program.replace(steps);
    rig.ctrl.panel.totalCount = 6;
    rig.ctrl.progState.runMode = RunMode::Sync2;
    rig.ctrl.progState.autoSequence = 1;
    rig.press(RunButton);
    EXPECT_EQ(panelStatus(rig.ctrl).activity, "运行第1组，共3组");
    while (rig.ctrl.panel.doneCount < 2 && rig.clock.now() < 5000) rig.advance(1);
    EXPECT_EQ(panelStatus(rig.ctrl).activity, "运行第2组，共3组");
    rig.advance(10000);
    ASSERT_FALSE(rig.ctrl.engine.running());

    rig.ctrl.progState.runMode = RunMode::Sequential;
    rig.ctrl.progState.autoSequence = 0;
    rig.ctrl.records.ofAddress(1).deviceAddressCode = 0;
    rig.view.select(AddressList, 0);
    rig.ctrl.panel.addressIndex = 0;
    rig.view.select(StageTypeList, StageKvtA);
    rig.ctrl.panel.stepResolution = 0.125f;
    rig.press(StageResetButton);
    ASSERT_TRUE(rig.ctrl.engine.running()) << rig.view.lastMessage();
    EXPECT_EQ(statusLine(panelStatus(rig.ctrl)).rfind("COM1 已打开 · 平移台复位@1 · 剩余 0:00:0", 0), 0u);
}

// Stop is heard at once, whatever runs: Stop goes off, and the status line,
// the time beside the counters and the log say what the run waits for and
// about how long that move still takes, counting down until it ends.
enum class Stopped { ProgramStep, Jog, StageReset, Sync2Moving, Sync2Arming };

struct StopHeardCase {
    const char* name;
    Stopped what;
    int address;     // whose move the stop waits for
    double moveMs;   // that move's time
    bool started;    // its move was under way when Stop came
    int countsPerPulse = 1;  // the controllers' reading; 2: twice as fast as the model
};

void PrintTo(const StopHeardCase& c, std::ostream* os)
{
    *os << c.name;
}

struct StopHeard : ::testing::TestWithParam<StopHeardCase> {};

TEST_P(StopHeard, StopGoesOffAndTheStatusSaysWhatItWaitsFor)
{
    const StopHeardCase& c = GetParam();
    SimRig rig;
    rig.bus.setCountsPerPulse(c.countsPerPulse);
    rig.connect();
    // The factor found by timing earlier moves on such controllers.
    for (int a = 1; a <= 2; ++a) rig.ctrl.records.ofAddress(a).timeFactor = 1.0 / c.countsPerPulse;
    rig.ctrl.records.ofAddress(1).deviceAddressCode = 0;
    rig.view.select(AddressList, 0);
    rig.ctrl.panel.addressIndex = 0;
    rig.view.select(StageTypeList, StageKvtA);
    rig.type(ResolutionEdit, "1");
    const auto tenSeconds = 10 * kOneSecond;
    switch (c.what) {
        case Stopped::ProgramStep:
            rig.ctrl.program.replace({makeStep(2, 0, 19, tenSeconds, 0, 1), makeStep(1, 0, 19, 10, 0, 1)});
            rig.ctrl.panel.totalCount = 2;
            rig.press(RunButton);
            break;
        case Stopped::Jog:
            rig.ctrl.panel.speedIndex = 1;
            rig.type(TravelEdit, "10000");  // 20001 pulses at 1174/s
            rig.press(JogButton);
            break;
        case Stopped::StageReset:
            rig.ctrl.panel.speedIndex = 1;
            rig.ctrl.panel.stepResolution = 0.125f;  // 16000 pulses at 1174/s
            rig.press(StageResetButton);
            break;
        case Stopped::Sync2Moving:
        case Stopped::Sync2Arming:
            rig.ctrl.progState.runMode = RunMode::Sync2;
            rig.ctrl.progState.autoSequence = 1;
            rig.ctrl.program.replace({makeStep(1, 0, 19, tenSeconds / 2, 0, 1), makeStep(2, 0, 19, tenSeconds, 0, 1),
                                      makeStep(1, 0, 19, 10, 0, 1), makeStep(2, 0, 19, 10, 0, 1)});
            rig.ctrl.panel.totalCount = 4;
            rig.press(RunButton);
            break;
    }
    ASSERT_TRUE(rig.ctrl.engine.running()) << rig.view.lastMessage();
    const auto a = static_cast<std::uint8_t>(c.address);
    std::int64_t goAt = -1;
    while (rig.clock.now() < 5000) {
        if (c.started ? rig.ctrl.engine.moving(a) : rig.controller(1).armed()) break;
        rig.advance(1);
    }
    if (c.started) {
        ASSERT_TRUE(rig.ctrl.engine.moving(a));
        goAt = rig.clock.now();
        rig.advance(1500);
    }
    EXPECT_TRUE(rig.view.on(StopButton));
    rig.press(StopButton);
    EXPECT_TRUE(rig.ctrl.engine.running());
    EXPECT_FALSE(rig.view.on(StopButton));
    const auto left = [&] {
        return formatDuration(static_cast<std::int64_t>(c.moveMs + 0.999) -
                              (goAt < 0 ? 0 : rig.clock.now() - goAt));
    };
    const auto waits = [&] {
        return "正在停止：等待@" + std::to_string(c.address) + "当前移动结束（约" + left() + "）";
    };
    const std::string said = waits();
    PanelStatus s = panelStatus(rig.ctrl);
    EXPECT_EQ(statusLine(s), "COM1 已打开 · " + said);
    EXPECT_EQ(timeLine(s), "正在停止，@" + std::to_string(c.address) + "还需约" + left());
    EXPECT_TRUE(rig.ctrl.log.text().ends_with(said + "\r\n")) << rig.ctrl.log.text();
    if (c.started) {
        rig.advance(3000);
        EXPECT_EQ(statusLine(panelStatus(rig.ctrl)), "COM1 已打开 · " + waits());
    }
    rig.advance(30000);
    EXPECT_FALSE(rig.ctrl.engine.running());
    EXPECT_EQ(statusLine(panelStatus(rig.ctrl)), "COM1 已打开 · 空闲");
    EXPECT_TRUE(rig.view.lastMessage().starts_with("运行已停止：")) << rig.view.lastMessage();
    EXPECT_FALSE(rig.view.on(StopButton));
}

// Each move's time by the model: pulses × 1000 / rate, in ms.
INSTANTIATE_TEST_SUITE_P(
    PanelStatus, StopHeard,
    ::testing::Values(StopHeardCase{"ProgramStep", Stopped::ProgramStep, 2, 10000, true},
                      // The time left follows the address's time factor.
                      StopHeardCase{"ProgramStepOnFasterControllers", Stopped::ProgramStep, 2, 5000, true, 2},
                      StopHeardCase{"Jog", Stopped::Jog, 1, 20001 * 1000.0 / 1174, true},
                      StopHeardCase{"StageReset", Stopped::StageReset, 1, 16000 * 1000.0 / 1174, true},
                      // The member that ends last.
                      StopHeardCase{"Sync2Moving", Stopped::Sync2Moving, 2, 10000, true},
                      // Armed, not yet started: the longer whole move is still ahead.
                      StopHeardCase{"Sync2Armed", Stopped::Sync2Arming, 2, 10000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PanelStatus, AScanSaysWhichAddressAndHowLongAtMost)
{
    SimRig rig(std::vector<sim::ControllerSpec>{});
    rig.connect();
    rig.press(ScanButton);
    rig.advance(250);  // the first probe of @1 went out
    EXPECT_EQ(statusLine(panelStatus(rig.ctrl)), "COM1 已打开 · 正在扫描@1（共15个地址） · 扫描最多还需0:00:12");
    rig.advance(11000);
    EXPECT_EQ(panelStatus(rig.ctrl).scanLeftMs, 250);  // the last tick ends it
    rig.advance(250);
    EXPECT_EQ(statusLine(panelStatus(rig.ctrl)), "COM1 已打开 · 空闲");
}

TEST(PanelStatus, ClosedPortSaysSo)
{
    SimRig rig;
    rig.start();
    rig.choose(PortList, 0);
    EXPECT_EQ(statusLine(panelStatus(rig.ctrl)), "COM1 未打开");
}

}  // namespace
}  // namespace kvt::test
