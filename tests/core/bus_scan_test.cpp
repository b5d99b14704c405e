// The bus scan on the simulated bus: probes, credit, result and enabling.
#include <gtest/gtest.h>

#include <algorithm>

#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

std::string probe(int address)
{
    const char* hexDigits = "0123456789ABCDEF";
    return std::string("11 11 40 0") + hexDigits[address] + " 52 00 01 00 00 00";
}

long probes(const SimRig& rig, int address)
{
    const auto f = rig.frames();
    return std::count(f.begin(), f.end(), probe(address));
}

const int kPanelButtons[] = {ScanButton, JogButton,    AddButton,
                             RunButton,  DeleteButton, ClearButton};

TEST(BusScan, FindsControllersAtOneAndThree)
{
    SimRig rig({{1, 7310}, {3, 7310}});
    rig.connect();
    rig.press(ScanButton);
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Scanning);
    EXPECT_TRUE(rig.view.modeless.count(ScanWaitDialog));
    for (int ctl : kPanelButtons) EXPECT_FALSE(rig.view.on(ctl)) << ctl;

    rig.advance(20000);
    EXPECT_EQ(probes(rig, 1), 1);
    EXPECT_EQ(probes(rig, 2), 3);
    EXPECT_EQ(probes(rig, 3), 1);
    EXPECT_EQ(probes(rig, 15), 3);
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"扫描完毕！探测到的控制器地址为：@1;@3;"});
    EXPECT_FALSE(rig.view.modeless.count(ScanWaitDialog));
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_FALSE(rig.clock.running(ScanTimerId));
    for (int ctl : kPanelButtons) EXPECT_TRUE(rig.view.on(ctl)) << ctl;
    EXPECT_TRUE(rig.ctrl.scan.foundList().empty());
}

TEST(BusScan, EmptyBusEndsAfterFortySixTicks)
{
    SimRig rig(std::vector<sim::ControllerSpec>{});
    rig.connect();
    rig.press(ScanButton);
    rig.advance(11499);
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.port.writes.size(), 45u);
    rig.advance(1);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"扫描完毕！控制器没有打开或者不存在。"});
    EXPECT_EQ(rig.port.writes.size(), 45u);
    EXPECT_TRUE(rig.view.on(ScanButton));
    for (int ctl : {JogButton, AddButton, RunButton, DeleteButton, ClearButton})
        EXPECT_FALSE(rig.view.on(ctl)) << ctl;
    EXPECT_FALSE(rig.view.modeless.count(ScanWaitDialog));
}

TEST(BusScan, AddressTenIsListedAsA)
{
    SimRig rig({{10, 7310}});
    rig.connect();
    rig.press(ScanButton);
    rig.advance(20000);
    EXPECT_EQ(rig.view.lastMessage(), "扫描完毕！探测到的控制器地址为：@A;");
}

TEST(BusScan, LateReplyMovesTheScanOnByOne)
{
    SimRig rig({{1, 7310}, {2, 7310}, {4, 7310}});
    // @2 answers its first probe only, 900 ms late: by then @3 is probed.
    rig.bus.silence(2, "", 1);
    rig.bus.delayReplies(2, 900);
    rig.connect();
    rig.press(ScanButton);
    rig.advance(20000);
    EXPECT_EQ(probes(rig, 2), 3);
    EXPECT_EQ(probes(rig, 3), 1);  // no further tries once the late credit came
    EXPECT_EQ(probes(rig, 4), 1);
    EXPECT_EQ(rig.view.lastMessage(), "扫描完毕！探测到的控制器地址为：@1;@2;@4;");
}

TEST(BusScan, TicksOutsideAScanDoNothing)
{
    SimRig rig;
    rig.connect();
    rig.ctrl.onTimer(ScanTimerId);
    EXPECT_TRUE(rig.port.writes.empty());
}

}  // namespace
}  // namespace kvt::test
