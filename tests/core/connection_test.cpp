// The port list and the Connect/Disconnect button, end to end through the core.
#include <gtest/gtest.h>

#include "link/frame.h"
#include "rig/rig.h"
#include "rig/sim_rig.h"

namespace kvt::test {
namespace {

// Checks the way from the system's port names to an open link and back. While disconnected, a
// timer refreshes the sorted port list and keeps the operator's choice by name; Connect opens the
// chosen name, stops that timer and switches the buttons. Disconnecting or losing the port undoes
// this and starts the timer again. Most tests use a rig whose fake port records what was opened
// and written and can be told to fail; the reconnect test uses the simulated bus, as it needs
// controllers that answer.
TEST(PortList, SortedAsText)
{
    Rig rig({"COM3", "COM1", "COM10"});
    rig.start();
    // Names compare character by character, so COM10 comes before COM3: '1' sorts below '3'.
    EXPECT_EQ(rig.view.items[PortList], (std::vector<std::string>{"COM1", "COM10", "COM3"}));
}

TEST(PortList, LongNamesAndManyPortsAreKept)
{
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("/dev/serial/by-id/usb-FTDI_Cable_" + std::to_string(i));
    Rig rig(names);
    rig.start();
    // This must hold before the entry at 299 is used, so the test stops here if names are missing.
    ASSERT_EQ(rig.view.items[PortList].size(), 300u);
    rig.view.select(PortList, 299);
    rig.press(ConnectButton);
    ASSERT_EQ(rig.port.opened.size(), 1u);
    // Compared with the list's entry and not with the names as made: sorted as text, the last
    // entry ends in _99, not in _299.
    EXPECT_EQ(rig.port.opened[0], rig.view.items[PortList][299]);
}

TEST(Connect, OpensTheChosenNameAt9600_8N1)
{
    Rig rig({"COM3", "COM1", "COM10"});
    rig.start();
    rig.view.select(PortList, 1);  // COM10 in the sorted list
    rig.press(ConnectButton);
    ASSERT_EQ(rig.port.opened, std::vector<std::string>{"COM10"});
    EXPECT_EQ(rig.port.lastSettings.text(), "9600,n,8,1");
    // Bytes left over in the port are thrown away once on opening, so that they are not read as
    // replies.
    EXPECT_EQ(rig.port.discards, 1);
}

TEST(Connect, WithoutSelectionShows104AndStaysClosed)
{
    // With no ports there is nothing to select, and Connect must stop before it tries to open
    // anything.
    Rig rig(std::vector<std::string>{});
    rig.start();
    rig.press(ConnectButton);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请选择正确的COM端口号!"});
    EXPECT_FALSE(rig.ctrl.link.linkOpen);
    EXPECT_TRUE(rig.port.opened.empty());
}

TEST(Connect, PortErrorIsShownWithItsOwnTextAndTheButtonStaysConnect)
{
    Rig rig({"/dev/ttyUSB0"});
    rig.port.openError = "Permission denied";
    rig.start();
    // The caption is put in by hand, so that the check after the failed opening has a known text
    // to compare with.
    rig.view.texts[ConnectButton] = "Connect";
    rig.view.select(PortList, 0);
    rig.press(ConnectButton);
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"Permission denied"});
    EXPECT_FALSE(rig.ctrl.link.linkOpen);
    EXPECT_EQ(rig.view.texts[ConnectButton], "Connect");
    // The list stays usable, so that another port can be chosen after the failure.
    EXPECT_TRUE(rig.view.on(PortList));
}

// What the operator is told for a port the system refuses, after its own text.
TEST(Connect, RefusedPortSaysWhatToDo)
{
    const std::string noRightsDialout =
        "当前用户没有打开串口 ttyUSB0 的权限。\n请把用户加入拥有该设备的用户组 dialout，在终端中执行：\n"
        "sudo usermod -aG dialout $USER\n然后注销并重新登录。";
    const std::string noRightsAnyGroup =
        "当前用户没有打开串口 ttyUSB0 的权限。\n请把用户加入拥有该设备的用户组（通常是 dialout），"
        "在终端中执行：\nsudo usermod -aG dialout $USER\n然后注销并重新登录。";
    const std::string inUse = "串口 ttyUSB0 已被其他程序占用。请先关闭占用它的程序，再连接。";
    struct Case {
        PortFault fault;
        // The group that owns the device, as the port reports it; empty when it is not known.
        std::string group;
        // The port's own error text, which may be empty.
        std::string own;
        std::string shown;
    };
    // The advice follows the port's own text on a new line, or stands alone when that text is
    // empty. A group of "root" gets the same general wording as an unknown one, so the operator is
    // not told to join root. For a missing port the own text is replaced, whatever it says; for
    // other faults it is shown unchanged.
    const Case cases[] = {
        {PortFault::NoPermission, "dialout", "Permission denied", "Permission denied\n" + noRightsDialout},
        {PortFault::NoPermission, "", "Permission denied", "Permission denied\n" + noRightsAnyGroup},
        {PortFault::NoPermission, "root", "Permission denied", "Permission denied\n" + noRightsAnyGroup},
        {PortFault::NoPermission, "dialout", "", noRightsDialout},
        {PortFault::InUse, "", "The device is already in use", "The device is already in use\n" + inUse},
        {PortFault::Other, "", "No such file or directory", "No such file or directory"},
        // Qt's text of a missing device names neither the port nor the cause.
        {PortFault::Missing, "", "No such file or directory", "找不到串口ttyUSB0（适配器未插上或已被拔出）。"},
        {PortFault::Missing, "", "未知错误", "找不到串口ttyUSB0（适配器未插上或已被拔出）。"},
    };
    for (const Case& c : cases) {
        Rig rig({"ttyUSB0"});
        rig.port.openError = c.own;
        rig.port.openFault = c.fault;
        rig.port.openGroup = c.group;
        rig.start();
        rig.view.select(PortList, 0);
        rig.press(ConnectButton);
        // One press gives exactly one message, with the port's text and the advice together in it.
        EXPECT_EQ(rig.view.messages, std::vector<std::string>{c.shown}) << c.group;
        EXPECT_FALSE(rig.ctrl.link.linkOpen);
        EXPECT_TRUE(rig.view.on(PortList));
        EXPECT_TRUE(rig.clock.running(PortWatchTimerId)) << "still disconnected";
    }
}

// While disconnected the list follows the system's ports; the choice is kept
// by name, never by its place in the list.
TEST(PortWatch, FollowsAdaptersPluggedAndPulledKeepingTheChoice)
{
    Rig rig({"ttyS0", "ttyUSB1", "simulated bus"});
    rig.start();
    EXPECT_EQ(rig.clock.period(PortWatchTimerId), 1500);
    // Sorted, the list is "simulated bus", "ttyS0", "ttyUSB1", so the choice is at 2, not at 1 as
    // in the names given.
    rig.view.select(PortList, 2);  // ttyUSB1
    rig.port.names = {"ttyS0", "ttyUSB0", "ttyUSB1", "simulated bus", "/dev/pts/4"};
    rig.advance(1500);
    EXPECT_EQ(rig.view.items[PortList],
              (std::vector<std::string>{"/dev/pts/4", "simulated bus", "ttyS0", "ttyUSB0", "ttyUSB1"}));
    // "/dev/pts/4" and "ttyUSB0" now sort before the chosen port, which moves it from 2 to 4.
    // Keeping the number would have chosen "ttyS0".
    EXPECT_EQ(rig.view.selection(PortList), 4);

    rig.port.names = {"ttyUSB1", "simulated bus", "/dev/pts/4"};  // ttyS0 and ttyUSB0 pulled
    rig.advance(1500);
    EXPECT_EQ(rig.view.items[PortList],
              (std::vector<std::string>{"/dev/pts/4", "simulated bus", "ttyUSB1"}));
    // Two names before it are gone, so the same port is back at 2.
    EXPECT_EQ(rig.view.selection(PortList), 2);
    rig.press(ConnectButton);
    EXPECT_EQ(rig.port.opened, std::vector<std::string>{"ttyUSB1"});
}

TEST(PortWatch, ChosenPortPulledLeavesNoChoice)
{
    Rig rig({"ttyUSB0", "ttyUSB1"});
    rig.start();
    rig.view.select(PortList, 0);
    // The remaining port moves up to place 0, where the chosen one was. The selection must become
    // -1 and not pass to it.
    rig.port.names = {"ttyUSB1"};
    rig.advance(1500);
    EXPECT_EQ(rig.view.items[PortList], std::vector<std::string>{"ttyUSB1"});
    EXPECT_EQ(rig.view.selection(PortList), -1);
    rig.press(ConnectButton);  // never the port that took its place
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请选择正确的COM端口号!"});
    EXPECT_TRUE(rig.port.opened.empty());
}

TEST(PortWatch, StopsWhileConnectedAndResumesWhenTheLinkCloses)
{
    Rig rig({"ttyUSB0"});
    rig.connect();
    EXPECT_FALSE(rig.clock.running(PortWatchTimerId));
    rig.port.names = {"ttyUSB0", "ttyUSB1"};
    // More than six periods of the watch pass, yet the new port does not appear, because the watch
    // is stopped while connected.
    rig.advance(10000);
    EXPECT_EQ(rig.view.items[PortList], std::vector<std::string>{"ttyUSB0"});

    rig.press(ConnectButton);  // Disconnect
    // One period after disconnecting, the list catches up with the port that came in the meantime.
    rig.advance(1500);
    EXPECT_EQ(rig.view.items[PortList], (std::vector<std::string>{"ttyUSB0", "ttyUSB1"}));

    rig.view.select(PortList, 0);
    rig.press(ConnectButton);
    EXPECT_FALSE(rig.clock.running(PortWatchTimerId));
    rig.port.names = {"ttyUSB1"};
    // The loss is reported directly to the core; the fake port does not notice by itself that its
    // name has gone.
    rig.ctrl.onPortLost(PortLoss::Removed);  // the adapter was pulled out
    EXPECT_TRUE(rig.clock.running(PortWatchTimerId));
    rig.advance(1500);
    EXPECT_EQ(rig.view.items[PortList], std::vector<std::string>{"ttyUSB1"});

    // The watch is running at this point, as the link is closed, so destroying the window has to
    // stop it.
    rig.ctrl.onDestroy();
    EXPECT_FALSE(rig.clock.running(PortWatchTimerId));
}

TEST(PortWatch, AListingThatFailsKeepsTheListWithoutABox)
{
    Rig rig({"ttyUSB0"});
    rig.start();
    rig.view.select(PortList, 0);
    rig.port.listError = "udev is not answering";
    // Three periods, so three listings fail in a row. A message from each would bury the operator
    // in boxes.
    rig.advance(4500);
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.view.items[PortList], std::vector<std::string>{"ttyUSB0"});
    EXPECT_EQ(rig.view.selection(PortList), 0);
}

TEST(Connect, ChangesCaptionListAndButtons)
{
    Rig rig;
    rig.connect();
    EXPECT_TRUE(rig.ctrl.link.linkOpen);
    EXPECT_EQ(rig.view.texts[ConnectButton], "Disconnect");
    EXPECT_FALSE(rig.view.on(PortList));
    // A link alone is not enough for the motion buttons: no address has been chosen yet. Scanning
    // needs none and is on.
    EXPECT_FALSE(rig.view.on(StageResetButton));
    for (int id : {JogButton, AddButton, RunButton, DeleteButton, ClearButton})
        EXPECT_FALSE(rig.view.on(id)) << id;
    EXPECT_TRUE(rig.view.on(ScanButton));
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
}

// The caption follows the link through any number of lost ports.
TEST(Connect, CaptionFollowsTheLinkAfterRepeatedPortLoss)
{
    Rig rig;
    // The second round shows that a loss leaves nothing behind that would turn the caption the
    // wrong way round at the next Connect.
    for (int i = 0; i < 2; ++i) {
        rig.connect();
        EXPECT_EQ(rig.view.texts[ConnectButton], "Disconnect") << i;
        rig.ctrl.onPortLost(PortLoss::Removed);
        EXPECT_EQ(rig.view.texts[ConnectButton], "Connect") << i;
    }
}

// A port lost and still gone at the next Connect is named as the lost one.
TEST(Connect, ALostPortStillGoneIsSaidToBeLost)
{
    Rig rig({"ttyUSB0"});
    rig.connect();
    rig.ctrl.onPortLost(PortLoss::ReadFailed);
    rig.port.openError = "No such file or directory";
    rig.port.openFault = PortFault::Missing;
    // Clears what the loss itself may have shown, so that the messages of the two presses stand
    // alone.
    rig.view.messages.clear();
    rig.press(ConnectButton);
    // The second press gives the same text, so a failed attempt does not make the core forget that
    // this port was lost. A port never connected is reported as not found instead.
    rig.press(ConnectButton);
    EXPECT_EQ(rig.view.messages,
              std::vector<std::string>(2, "串口ttyUSB0已断开（适配器被拔出或已被关闭）。"));
    EXPECT_FALSE(rig.ctrl.link.linkOpen);
}

// After Disconnect or a lost port, the next link shows no address: the
// motion buttons are off until one is chosen, and choosing it turns them on.
TEST(Reconnect, ShowsNoAddressUntilOneIsChosen)
{
    // Both ways for a link to end must leave the same state, so the same steps run for each.
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "lost" : "disconnected");
        SimRig rig;
        rig.connect();
        rig.choose(AddressList, 0);
        rig.advance(1000);
        // The button has to be on first, or finding it off after reconnecting would prove nothing.
        ASSERT_TRUE(rig.view.on(JogButton));
        if (lost)
            rig.bus.vanish();
        else
            rig.press(ConnectButton);
        ASSERT_FALSE(rig.ctrl.link.linkOpen);
        EXPECT_EQ(rig.view.selection(AddressList), -1);
        rig.press(ConnectButton);
        ASSERT_TRUE(rig.ctrl.link.linkOpen);
        // Checked again after connecting, as opening the link must not bring the old address back.
        EXPECT_EQ(rig.view.selection(AddressList), -1);
        EXPECT_FALSE(rig.view.on(JogButton));
        rig.choose(AddressList, 0);
        rig.advance(1000);
        EXPECT_EQ(rig.view.selection(AddressList), 0);
        EXPECT_TRUE(rig.view.on(JogButton));
    }
}

TEST(Disconnect, ClosesEmptiesProgramAndLog)
{
    Rig rig;
    rig.connect();
    for (int i = 0; i < 5; ++i) rig.ctrl.program.append(ProgramStep{1, 0, 19, {1, 0, 0, 0}, 0, 1.0});
    // The steps were appended straight to the program, so the panel's count is set by hand to
    // match.
    rig.ctrl.panel.totalCount = 5;
    rig.ctrl.log.replace("@01 D00 ...\r\n", 1);
    rig.view.answers = {true};  // the unsaved program is asked about
    rig.press(ConnectButton);
    EXPECT_EQ(rig.view.questions.size(), 1u);
    EXPECT_FALSE(rig.ctrl.link.linkOpen);
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.view.texts[ConnectButton], "Connect");
    EXPECT_TRUE(rig.view.on(PortList));
    EXPECT_TRUE(rig.ctrl.program.empty());
    EXPECT_EQ(rig.ctrl.panel.totalCount, 0);
    EXPECT_EQ(rig.view.texts[LogEdit], "");
    EXPECT_EQ(rig.ctrl.log.lines(), 0);
    // The scan button goes off as well: unlike the state just after connecting, there is no line
    // to scan.
    for (int id : {ScanButton, JogButton, AddButton, RunButton, DeleteButton, ClearButton})
        EXPECT_FALSE(rig.view.on(id)) << id;
}

TEST(Disconnect, DuringAScanStopsProbing)
{
    Rig rig;
    rig.connect();
    rig.press(ScanButton);
    rig.advance(600);
    // Nobody answers on this rig, so the probes at 250 and 500 ms have gone out by now. The count
    // must not grow after disconnecting.
    const std::size_t sent = rig.port.writes.size();
    ASSERT_GT(sent, 0u);
    rig.view.answers = {true};  // a scan in flight is asked about
    rig.press(ConnectButton);
    rig.advance(5000);
    EXPECT_EQ(rig.port.writes.size(), sent);
    // A scan stopped this way shows no result, and its waiting dialog is closed.
    EXPECT_TRUE(rig.view.messages.empty());
    EXPECT_EQ(rig.view.modeless.count(ScanWaitDialog), 0u);
    EXPECT_EQ(rig.ctrl.link.activeOperation, Operation::Idle);
}

TEST(Send, OnAClosedPortSendsNothingAndShowsThePortError)
{
    Rig rig;
    rig.start();
    bool afterSend = false;
    // The port was never opened, so the write fails. The guard ends the event at that point, shows
    // the error's text and returns here, so the checks below still run.
    rig.ctrl.guarded([&] {
        rig.ctrl.send(go(1));
        afterSend = true;  // never reached: the failing write ends the event
    });
    EXPECT_TRUE(rig.port.writes.empty());
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"The port is not open."});
    EXPECT_FALSE(afterSend);
}

}  // namespace
}  // namespace kvt::test
