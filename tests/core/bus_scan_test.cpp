// The bus scan on the simulated bus: probes, credit, result and enabling.
#include <gtest/gtest.h>

#include <algorithm>

#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// Runs a scan of addresses 1 to 15 on a simulated bus and checks how it proceeds and how it ends.
// A test connects, presses the scan button, advances the simulated clock, then looks at the frames
// sent, the messages and the enabled buttons. Probes go out 250 ms apart; an address that answers
// is asked once, a silent one three times. The two helpers build a probe's text and count its
// occurrences, which is how the tests tell these cases apart.
std::string probe(int address)
{
    const char* hexDigits = "0123456789ABCDEF";
    // The address fills one hex digit, so it must lie in 0 to 15: 10 gives "0A".
    return std::string("11 11 40 0") + hexDigits[address] + " 52 00 01 00 00 00";
}

long probes(const SimRig& rig, int address)
{
    const auto f = rig.frames();
    // The whole frame text is compared, so replies and other commands are not counted.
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

    // Longer than the longest possible scan, 46 ticks of 250 ms or 11500 ms, so the scan has ended
    // whatever was found.
    rig.advance(20000);
    EXPECT_EQ(probes(rig, 1), 1);
    EXPECT_EQ(probes(rig, 2), 3);
    EXPECT_EQ(probes(rig, 3), 1);
    EXPECT_EQ(probes(rig, 15), 3);
    // Comparing the whole list also proves that the result is shown once and with no other
    // message.
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"扫描完毕！探测到的控制器地址为：@1;@3;"});
    EXPECT_FALSE(rig.view.modeless.count(ScanWaitDialog));
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    EXPECT_FALSE(rig.clock.running(ScanTimerId));
    for (int ctl : kPanelButtons) EXPECT_TRUE(rig.view.on(ctl)) << ctl;
    // The found list is emptied when the scan ends; what was found lives on in the records checked
    // below.
    EXPECT_TRUE(rig.ctrl.scan.foundList().empty());
    // The positions table lists what the scan found, and only that.
    for (int a = 1; a <= 15; ++a)
        EXPECT_EQ(rig.ctrl.records.ofAddress(static_cast<std::uint8_t>(a)).learned, a == 1 || a == 3) << a;
}

TEST(BusScan, EmptyBusEndsAfterFortySixTicks)
{
    SimRig rig(std::vector<sim::ControllerSpec>{});
    rig.connect();
    rig.press(ScanButton);
    // One millisecond short of tick 46, since 46 × 250 = 11500. The 45 writes are 15 addresses
    // with three probes each.
    rig.advance(11499);
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.port.writes.size(), 45u);
    // Tick 46 sends nothing: it sees that the last probe of @F went unanswered and ends the scan.
    rig.advance(1);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"扫描完毕！控制器没有打开或者不存在。"});
    EXPECT_EQ(rig.port.writes.size(), 45u);
    EXPECT_TRUE(rig.view.on(ScanButton));
    // With no controller found these stay off, while the scan button comes back so that the scan
    // can be repeated.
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
    // The result names addresses by one hex digit, as the probe does.
    EXPECT_EQ(rig.view.lastMessage(), "扫描完毕！探测到的控制器地址为：@A;");
}

TEST(BusScan, LateReplyCountsOnlyForTheAddressItNames)
{
    SimRig rig({{1, 7310}, {2, 7310}, {4, 7310}});
    // @2 answers its first probe only, 900 ms late: by then @3 is probed,
    // and @2's answer does not make @3 found nor moves the scan on.
    rig.bus.silence(2, "", 1);
    // @2 is first probed at 500 ms, so its answer comes at about 1400 ms, after @3's first probe
    // at 1250 ms.
    rig.bus.delayReplies(2, 900);
    rig.connect();
    rig.press(ScanButton);
    rig.advance(20000);
    EXPECT_EQ(probes(rig, 2), 3);
    // @3 does not exist here. Three probes show that the answer from @2 was not taken for one from
    // @3.
    EXPECT_EQ(probes(rig, 3), 3);
    EXPECT_EQ(probes(rig, 4), 1);
    EXPECT_EQ(rig.view.lastMessage(), "扫描完毕！探测到的控制器地址为：@1;@4;");
}

TEST(BusScan, NoiseOnAnEmptyLineFindsNothing)
{
    SimRig rig(std::vector<sim::ControllerSpec>{});
    rig.connect();
    rig.press(ScanButton);
    rig.advance(260);  // @1 is probed
    // Replies naming @E and @9 out of line noise.
    rig.receive({0xA4, 0x00, 0x23, 0x0E, 0x52, 0x01, 0x00, 0x00, 0x00, 0x00});
    // The fourth byte carries the address, 0E and 09 here. Neither is @1, the address being probed
    // at this moment, so neither may enter the result.
    rig.receive({0xA5, 0x17, 0x23, 0x09, 0x6B, 0x6F, 0x00, 0x00, 0x00, 0x00});
    rig.advance(20000);
    EXPECT_EQ(rig.view.lastMessage(), "扫描完毕！控制器没有打开或者不存在。");
}

// ---- A scan always ends, and ends alone

TEST(BusScan, RestartNoticeDuringTheScanEndsItWithWhatItFound)
{
    SimRig rig({{1, 7310}, {3, 7310}});
    rig.connect();
    rig.press(ScanButton);
    // The ticks fall at 250 ms for @1, at 500, 750 and 1000 for @2, and at 1250 for @3.
    rig.advance(1251);  // @1 answered, @2 did not, @3's probe is on its way
    rig.bus.powerCycle(3, 50);  // lost; @3's restart notice comes instead
    rig.advance(300);
    EXPECT_FALSE(rig.clock.running(ScanTimerId));
    EXPECT_FALSE(rig.view.modeless.count(ScanWaitDialog));
    ASSERT_EQ(rig.view.messages.size(), 2u);
    EXPECT_EQ(rig.view.messages[0], "控制器重启!");
    // Finding the text at position 0 is a prefix check: the message must begin with @1, and
    // whatever follows is left open.
    EXPECT_EQ(rig.view.messages[1].rfind("扫描完毕！探测到的控制器地址为：@1;", 0), 0u);
    // The count is taken after the end of the scan; an unchanged count 5 s later shows that no
    // probe is still to come.
    const std::size_t writes = rig.port.writes.size();
    rig.advance(5000);
    EXPECT_EQ(rig.port.writes.size(), writes);
}

TEST(BusScan, NothingElseUsesTheLineWhileItRuns)
{
    SimRig rig;
    rig.connect();
    // The stage type is set before the address is chosen, as the stage reset button is on only for
    // a fitting stage.
    rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
    rig.choose(AddressList, 0);
    rig.advance(300);
    ASSERT_TRUE(rig.view.on(StageResetButton));
    rig.press(ScanButton);
    for (int ctl : {StageResetButton, ApertureButton, ParamButton, PulseButton})
        EXPECT_FALSE(rig.view.on(ctl)) << ctl;
    // Even pressed, a stage reset does not start a run behind the scan.
    rig.press(StageResetButton);
    EXPECT_FALSE(rig.ctrl.engine.running());
    EXPECT_TRUE(rig.ctrl.program.empty());
    rig.advance(20000);
    EXPECT_EQ(rig.view.lastMessage(), "扫描完毕！探测到的控制器地址为：@1;@2;@3;@4;@5;");
    // The address chosen before the scan is still in force, so its buttons return without a new
    // choice.
    for (int ctl : {StageResetButton, ParamButton, PulseButton})
        EXPECT_TRUE(rig.view.on(ctl)) << ctl;
    EXPECT_FALSE(rig.view.on(ApertureButton));  // @1 is no aperture
}

TEST(BusScan, EveryScanStartsWithAnEmptyList)
{
    SimRig rig;
    rig.connect();
    rig.press(ScanButton);
    rig.advance(1200);  // @1..@3 found
    rig.press(ConnectButton);  // Disconnect in the middle
    rig.press(ConnectButton);
    rig.press(ScanButton);
    rig.advance(20000);
    // Had the first scan's finds been kept, @1 to @3 would be listed twice. The interrupted scan
    // shows no result of its own.
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>{"扫描完毕！探测到的控制器地址为：@1;@2;@3;@4;@5;"});
}

TEST(BusScan, TicksOutsideAScanDoNothing)
{
    SimRig rig;
    rig.connect();
    // The tick is delivered by hand, as the scan timer is not running while no scan is on.
    rig.ctrl.onTimer(ScanTimerId);
    EXPECT_TRUE(rig.port.writes.empty());
}

}  // namespace
}  // namespace kvt::test
