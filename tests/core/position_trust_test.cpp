// How far the panel vouches for a position: known from a stage reset or a
// display zero, unknown once a move's end goes unseen or the stage it was
// summed for changes, and kept across a clean shutdown as restored.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "panel/panel_status.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// @1 a translation stage, zeroed (known), with a jog of 2 mm (2000 pulses,
// some seconds) ready.
void zeroed(SimRig& rig)
{
    rig.connect();
    AddressRecord& r = rig.ctrl.records.ofAddress(1);
    r.stageType = r.summedStageType = StageKvtA;
    r.resolution = r.summedResolution = 0.001;
    r.deviceAddressCode = 0;
    rig.view.select(StageTypeList, StageKvtA);
    rig.type(ResolutionEdit, "0.001");
    rig.view.select(AddressList, 0);
    rig.ctrl.panel.addressIndex = 0;
    rig.ctrl.panel.selectedAddress = 1;
    rig.ctrl.panel.stepResolution = 0.001f;
    rig.press(ZeroButton);
    rig.type(TravelEdit, "2");
    ASSERT_EQ(r.trust, PositionTrust::Known);
}

const AddressRecord& first(SimRig& rig)
{
    return rig.ctrl.records.ofAddress(1);
}

struct Doubt {
    const char* name;
    std::function<void(SimRig&)> act;
    PositionTrust trust;
    std::string note;  // the positions table's tooltip
};

TEST(PositionTrust, FollowsWhatThePanelSaw)
{
    const auto jogAnd = [](std::function<void(SimRig&)> during) {
        return [during](SimRig& r) {
            r.press(JogButton);
            r.advance(100);  // the start is on the line, its end not yet
            ASSERT_TRUE(r.ctrl.engine.moving(1)) << r.view.lastMessage() << r.frames().size();
            during(r);
            r.advance(30000);
        };
    };
    const std::vector<Doubt> cases = {
        {"jog that ends", jogAnd([](SimRig&) {}), PositionTrust::Known, ""},
        {"end never comes", [](SimRig& r) { r.bus.silence(1, "k"); r.press(JogButton); r.advance(30000); },
         PositionTrust::Unknown, "位置未知：移动的结束应答未按时收到"},
        {"port lost mid-move", jogAnd([](SimRig& r) { r.bus.vanish(); }), PositionTrust::Unknown,
         "位置未知：移动时串口断开"},
        {"disconnect mid-move", jogAnd([](SimRig& r) { r.view.answers = {true}; r.press(ConnectButton); }),
         PositionTrust::Unknown, "位置未知：移动时串口断开"},
        {"its controller restarts mid-move", jogAnd([](SimRig& r) { r.bus.powerCycle(1); }),
         PositionTrust::Unknown, "位置未知：移动时控制器重新启动"},
        {"another controller restarts", jogAnd([](SimRig& r) { r.bus.powerCycle(2); }), PositionTrust::Known, ""},
        {"shutdown mid-move", jogAnd([](SimRig& r) { r.ctrl.onDestroy(); }), PositionTrust::Unknown,
         "位置未知：移动时程序退出"},
        {"stage type changed", [](SimRig& r) { r.ctrl.records.ofAddress(1).stageType = StageKvtB; r.ctrl.onEnter(); },
         PositionTrust::Unknown, "位置未知：平移台类型或分辨率已更改"},
        {"resolution changed", [](SimRig& r) { r.ctrl.records.ofAddress(1).resolution = 0.5; r.ctrl.onEnter(); },
         PositionTrust::Unknown, "位置未知：平移台类型或分辨率已更改"},
        {"same resolution as the profile keeps it",
         [](SimRig& r) { r.ctrl.records.ofAddress(1).resolution = 0.0010004; r.ctrl.onEnter(); },
         PositionTrust::Known, ""},
    };
    for (const Doubt& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig;
        zeroed(rig);
        c.act(rig);
        EXPECT_EQ(first(rig).trust, c.trust);
        EXPECT_EQ(trustNote(first(rig)), c.note);
        if (c.trust == PositionTrust::Unknown) {
            // A display zero vouches for it again (a lost port cleared the address).
            rig.view.select(AddressList, 0);
            rig.press(ZeroButton);
            EXPECT_EQ(first(rig).trust, PositionTrust::Known);
        }
    }
}

// A synchronized group whose member never reports its end: only that member
// is in doubt.
TEST(PositionTrust, ASilentMemberOfAGroupIsUnknownAlone)
{
    SimRig rig;
    zeroed(rig);
    AddressRecord& r2 = rig.ctrl.records.ofAddress(2);
    r2.stageType = r2.summedStageType = StageKvtA;
    r2.resolution = r2.summedResolution = 0.001;
    r2.deviceAddressCode = 1;
    rig.view.select(AddressList, 1);
    rig.press(ZeroButton);
    rig.ctrl.progState.runMode = RunMode::Sync2;
    rig.ctrl.progState.autoSequence = 1;
    for (int a = 1; a <= 2; ++a) {
        rig.view.select(AddressList, a - 1);
        rig.ctrl.panel.addressIndex = a - 1;
        rig.ctrl.panel.selectedAddress = static_cast<std::uint8_t>(a);
        ASSERT_TRUE(rig.ctrl.addStep.add()) << rig.view.lastMessage();
    }
    rig.bus.silence(2, "k");
    rig.press(RunButton);
    rig.advance(60000);
    EXPECT_EQ(rig.view.lastMessage(), "控制器@2超时！");
    EXPECT_EQ(first(rig).trust, PositionTrust::Known);
    EXPECT_EQ(r2.trust, PositionTrust::Unknown);
    EXPECT_EQ(trustNote(r2), "位置未知：移动的结束应答未按时收到");
}

struct Restart : ::testing::Test {
    // The first session: @1 zeroed and jogged to 2 mm, the panel closed.
    FakeProfile closedCleanly()
    {
        SimRig rig;
        zeroed(rig);
        rig.press(JogButton);
        rig.advance(30000);
        EXPECT_DOUBLE_EQ(first(rig).position, 2);
        rig.ctrl.onDestroy();
        return rig.profile;
    }
    // The next start on that profile: nothing is sent, whatever comes back.
    void startOn(SimRig& rig, const FakeProfile& profile)
    {
        rig.profile.values = profile.values;
        rig.connect();
        rig.advance(5000);
        EXPECT_EQ(rig.frames(), std::vector<std::string>{});
    }
};

TEST_F(Restart, AfterACleanShutdownPositionsComeBackRestored)
{
    const FakeProfile kept = closedCleanly();
    EXPECT_EQ(kept.values.at("Positions").at("State0"), "known");
    SimRig rig;
    startOn(rig, kept);
    EXPECT_EQ(first(rig).trust, PositionTrust::Restored);
    const PanelStatus s = panelStatus(rig.ctrl);
    ASSERT_EQ(s.axes.size(), 1u);
    EXPECT_EQ(s.axes[0].position, "2 mm");
    EXPECT_EQ(s.axes[0].trust, PositionTrust::Restored);
    EXPECT_EQ(s.axes[0].trustNote, "上次正常退出时的位置，尚未确认");

    // Only a restored position can be confirmed.
    EXPECT_FALSE(rig.ctrl.confirmPosition(2));
    EXPECT_TRUE(rig.ctrl.confirmPosition(1));
    EXPECT_EQ(first(rig).trust, PositionTrust::Known);
    EXPECT_FALSE(rig.ctrl.confirmPosition(1));
}

TEST_F(Restart, WithoutTheCleanShutdownMarkNothingIsKnown)
{
    FakeProfile crashed = closedCleanly();
    crashed.values["Positions"].erase("CleanShutdown");
    // A start that ends without shutdown takes the mark with it.
    FakeProfile runningWhenItCrashed;
    {
        SimRig rig;
        startOn(rig, closedCleanly());
        runningWhenItCrashed = rig.profile;
    }
    for (const FakeProfile* p : {&crashed, &runningWhenItCrashed}) {
        SimRig rig;
        startOn(rig, *p);
        EXPECT_EQ(first(rig).trust, PositionTrust::Unknown);
        EXPECT_DOUBLE_EQ(first(rig).position, 0);
        EXPECT_EQ(trustNote(first(rig)), "位置未知：上次未正常退出，位置未恢复");
        // What the crash left behind does not come back after the next clean shutdown.
        rig.ctrl.onDestroy();
        SimRig next;
        startOn(next, rig.profile);
        EXPECT_EQ(first(next).trust, PositionTrust::Unknown);
        EXPECT_DOUBLE_EQ(first(next).position, 0);
    }
}

TEST_F(Restart, LimitsStayAndABadPairIsNotTaken)
{
    SimRig rig;
    rig.connect();
    EXPECT_FALSE(rig.ctrl.setLimits(1, {5.0, -5.0}));
    EXPECT_FALSE(rig.ctrl.setLimits(16, {-5.0, 5.0}));
    EXPECT_TRUE(rig.ctrl.setLimits(1, {-5.0, std::nullopt}));
    EXPECT_TRUE(rig.ctrl.setLimits(2, {-1.5, 20.25}));
    FakeProfile p = rig.profile;  // written at once, before any shutdown
    p.values["Limits"]["Min3"] = "9";
    p.values["Limits"]["Max3"] = "1";  // hand-edited into no range
    SimRig next;
    startOn(next, p);
    EXPECT_EQ(next.ctrl.records.ofAddress(1).limits, (TravelLimits{-5.0, std::nullopt}));
    EXPECT_EQ(next.ctrl.records.ofAddress(2).limits, (TravelLimits{-1.5, 20.25}));
    EXPECT_EQ(next.ctrl.records.ofAddress(3).limits, TravelLimits{});
}

}  // namespace
}  // namespace kvt::test
