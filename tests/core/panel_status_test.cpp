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
