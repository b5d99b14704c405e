// The simulated bus behind the serial-port seam on the virtual clock, and
// the core's handling of a port that vanishes.
#include <gtest/gtest.h>

#include <cmath>

#include "link/frame.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// Runs the panel's core against a simulated bus on a virtual clock: a test sends frames or presses
// buttons, advances the clock, then compares the bytes that came back. Replies are delivered by
// advance, so a test has to advance, if only by 0, before it reads arrivals. The first tests pin
// down the bus itself, its timing and the length of a move. The PortLost tests start from an open
// port with a program and a log, take the port away while the core is idle, scanning, waiting or
// pausing, and check what is ended and what is kept.
TEST(SimRigLine, FramesAreRecordedAndRepliesArrive)
{
    SimRig rig;
    rig.connect();
    rig.send(readRegisters(1, 0, 4));
    EXPECT_TRUE(rig.arrivals.empty());  // nothing comes back inside the write
    rig.advance(0);
    EXPECT_EQ(rig.frames(), std::vector<std::string>{"11 11 40 01 52 00 04 00 00 00"});
    ASSERT_EQ(rig.arrivals.size(), 1u);
    EXPECT_EQ(hex(rig.arrivals[0].bytes), "A4 00 23 01 52 01 00 00 14 00");
    // Without pacing the reply lands at the same virtual millisecond as the write.
    EXPECT_EQ(rig.arrivals[0].ms, 0);
}

TEST(SimRigLine, AClosedPortHearsNothing)
{
    SimRig rig;
    rig.start();
    rig.bus.powerCycle(3);
    // What the controller says at power-up is lost while the port is closed, not kept for later:
    // nothing arrives even after Connect below.
    rig.advance(10);
    rig.view.select(PortList, 0);
    rig.press(ConnectButton);
    rig.advance(10);
    EXPECT_TRUE(rig.arrivals.empty());
    rig.bus.powerCycle(3);
    rig.advance(0);
    EXPECT_EQ(hex(rig.received()), "A4 00 23 03 6B 6F EF 00 00 00");
}

TEST(SimRigLine, PacedReplyTakesTwentyByteTimes)
{
    SimRig rig;
    rig.bus.setPacing(true);
    rig.connect();
    rig.advance(5);
    rig.send(setDirection(2, 1));
    rig.advance(100);
    // Pacing delivers the reply byte by byte, so ten arrivals make up one frame.
    ASSERT_EQ(rig.arrivals.size(), 10u);
    // Ten bytes in, ten bytes out, 1.0417 ms each: the last lands 20.8 ms after the write.
    EXPECT_EQ(rig.arrivals.back().us, 5000 + 20834);
    EXPECT_EQ(hex(rig.received()), "A4 00 23 02 44 00 01 00 00 00");
}

TEST(SimRigMove, LastsPulsesOverRateOnTheVirtualClock)
{
    const struct {
        std::uint8_t speed;
        std::int32_t pulses;
    } moves[] = {{1, 1174}, {10, 10000}, {13, 54321}, {19, 123457}, {5, 1}};
    for (const auto& m : moves) {
        SimRig rig;
        rig.connect();
        rig.advance(3);
        rig.send(setSpeed(1, m.speed));
        // Unsigned, so that the shifts below split it low byte first: 123457 is 0x1E241 and goes
        // out as 41 E2 01 00.
        const auto v = static_cast<std::uint32_t>(m.pulses);
        rig.send(
            setPulses(1, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}));
        rig.advance(7);
        const std::int64_t start = rig.clock.now();
        rig.send(go(1));
        rig.advance(200000);
        ASSERT_FALSE(rig.arrivals.empty());
        // The end reply is the last arrival, and its own time stamp is used, so advancing far past
        // it does not change the result.
        const auto& end = rig.arrivals.back();
        EXPECT_EQ(hex(end.bytes), "A4 00 23 01 6B 6F 00 00 00 00");
        const double expected = 1000.0 * m.pulses / sim::pulseRate(m.speed);
        EXPECT_LE(std::abs(static_cast<double>(end.ms - start) - expected), 1.0)
            << "speed " << int(m.speed) << " pulses " << m.pulses;
        EXPECT_EQ(rig.position(1), m.pulses);
    }
}

// Whatever the port's own text (in Qt's language, or a stale errno).
const std::string kLostCom1 = "串口COM1已断开（适配器被拔出或已被关闭）。";

struct PortLost : ::testing::Test {
    SimRig rig;
    void SetUp() override
    {
        rig.connect();
        for (int i = 0; i < 3; ++i)
            rig.ctrl.program.append(ProgramStep{1, 0, 10, {1, 0, 0, 0}, 0, 1.0});
        // append goes past the panel, so its total is set by hand to match the three steps.
        rig.ctrl.panel.totalCount = 3;
        rig.ctrl.log.replace("#01 D 00 01 00 00 00 \r\n", 1);
        // Drops whatever connecting said, so that the tests can compare the whole message list.
        rig.view.messages.clear();
    }
};

TEST_F(PortLost, SaysWhichPortWasLostClosesTheLinkAndKeepsProgramAndLog)
{
    rig.bus.vanish("No such file or directory");
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{kLostCom1});
    EXPECT_FALSE(rig.ctrl.link.linkOpen);
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.view.texts[ConnectButton], "Connect");
    EXPECT_TRUE(rig.view.on(PortList));
    for (int id : {ScanButton, JogButton, AddButton, RunButton, DeleteButton, ClearButton})
        EXPECT_FALSE(rig.view.on(id)) << id;
    EXPECT_EQ(rig.ctrl.program.count(), 3u);
    EXPECT_EQ(rig.ctrl.panel.totalCount, 3);
    EXPECT_EQ(rig.ctrl.log.text(), "#01 D 00 01 00 00 00 \r\n");

    // A send now meets the closed port; Connect opens it again and the bus answers.
    rig.send(readRegisters(1, 0, 1));
    EXPECT_EQ(rig.view.lastMessage(), "The port is not open.");
    rig.press(ConnectButton);
    EXPECT_TRUE(rig.ctrl.link.linkOpen);
    rig.send(readRegisters(1, 0, 1));
    rig.advance(0);
    // One reply only: the send refused above was not queued for the reopened port.
    EXPECT_EQ(hex(rig.received()), "A4 00 23 01 52 01 00 00 00 00");
}

TEST_F(PortLost, EndsAScanThatWouldProbeAPortThatIsGone)
{
    rig.press(ScanButton);
    ASSERT_TRUE(rig.clock.running(ScanTimerId));
    rig.bus.vanish("gone");
    EXPECT_FALSE(rig.clock.running(ScanTimerId));
    EXPECT_EQ(rig.view.modeless.count(ScanWaitDialog), 0u);
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
    // Two more seconds show that no scan result or second message comes late.
    rig.advance(2000);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{kLostCom1});
}

TEST_F(PortLost, EndsAPulseOutputChainWithoutALaterTimeOut)
{
    rig.ctrl.pulseDialog.send(pulseHighTime(1, 500));
    // This timer would report a missing reply; the loss has to stop it, or a second message would
    // follow.
    ASSERT_TRUE(rig.clock.running(PulseReplyTimerId));
    rig.bus.vanish("gone");
    EXPECT_FALSE(rig.clock.running(PulseReplyTimerId));
    rig.advance(5000);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{kLostCom1});
}

TEST_F(PortLost, IsHandledAtOnceEvenDuringAPause)
{
    bool resumed = false;
    rig.ctrl.guarded([&] { rig.ctrl.pause(50, [&] { resumed = true; }); });
    rig.bus.vanish("gone");
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{kLostCom1});
    EXPECT_FALSE(rig.ctrl.link.linkOpen);
    // The pause went with the exchange the loss ended: its rest never runs.
    EXPECT_FALSE(rig.ctrl.paused());
    rig.advance(50);
    EXPECT_FALSE(resumed);
}

TEST_F(PortLost, EveryKindSaysWhichPortWasLost)
{
    for (PortLoss how : {PortLoss::Removed, PortLoss::ReadFailed, PortLoss::WriteFailed}) {
        // onPortLost closes the link, so every round after the first must connect again.
        if (!rig.ctrl.link.linkOpen) rig.press(ConnectButton);
        ASSERT_TRUE(rig.ctrl.link.linkOpen);
        rig.view.messages.clear();
        rig.ctrl.onPortLost(how);
        EXPECT_EQ(rig.view.messages, std::vector<std::string>{kLostCom1});
    }
}

// Bytes that come during a pause wait as whole replies, in order, and no more
// than the bound.
TEST_F(PortLost, PauseHoldsWholeRepliesUpToItsBound)
{
    const Bytes reply = {0xA4, 0x00, 0x23, 0x01, 0x6B, 0x6F, 0x00, 0x00, 0x00, 0x00};
    rig.ctrl.guarded([&] { rig.ctrl.pause(50, [] {}); });
    rig.receive(Bytes(reply.begin(), reply.begin() + 4));  // half a reply: nothing held yet
    rig.receive(Bytes(reply.begin() + 4, reply.end()));
    // With the reply completed above, kMaxHeldReplies + 10 replies have come, so ten are over the
    // bound, the number the note gives.
    for (std::size_t i = 0; i < Dispatch::kMaxHeldReplies + 9; ++i) rig.receive(reply);
    // Held replies are logged only when the pause ends; until then the log has the fixture's line
    // alone.
    EXPECT_EQ(rig.ctrl.log.lines(), 1);
    rig.advance(50);
    // The fixture's line, the bound's worth of replies, the note.
    EXPECT_EQ(rig.ctrl.log.lines(), static_cast<int>(Dispatch::kMaxHeldReplies) + 2);
    EXPECT_TRUE(rig.ctrl.log.text().ends_with("暂停期间收到的应答过多，已丢弃10条。\r\n"));
}

}  // namespace
}  // namespace kvt::test
