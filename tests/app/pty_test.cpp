// The serial adapter on a real terminal (stagesim serves the simulated bus on
// a pseudo-terminal), and the simulated bus in the panel's own port list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <thread>

#include "app/stage_ctrl_dlg.h"
#include "event_loop_wait.h"
#include "link/frame.h"

namespace kvt {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives bytes in the form the expectations are spelled in, so a failed comparison prints readable
// frames: {0xA4, 0x00, 0x23} becomes "A4 00 23".
std::string hex(const Bytes& b)
{
    return hexBytes(b.data(), b.size());
}

using test::waitFor;
using Stagesim = test::WindowStagesim;

TEST(Pty, ReadRegistersThroughTheSerialAdapter)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("-v")}));
    struct stat st {};
    ASSERT_EQ(stat(sim.path.c_str(), &st), 0) << sim.path;
    // The mask keeps only the nine permission bits, since st_mode also holds the file type. 0600
    // is read and write for the owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by its user only";
    EXPECT_EQ(st.st_uid, getuid());

    CMSComm comm;
    Bytes got;
    // A terminal may hand over a reply in several pieces, so each piece is appended and the test
    // waits for a byte count rather than for one call.
    comm.onBytes = [&](const std::uint8_t* d, std::size_t n) { got.insert(got.end(), d, d + n); };
    comm.open(sim.path, LineSettings{});
    comm.discardInput();
    comm.write(buildFrame(readRegisters(1, 0, 4)));
    EXPECT_TRUE(waitFor([&] { return got.size() >= 10; }));
    EXPECT_EQ(hex(got), "A4 00 23 01 52 01 00 00 14 00");
    comm.close();

    // terminate() sends SIGTERM. The simulator has to catch it and leave by itself: death by the
    // signal would show as CrashExit, not as NormalExit with code 0. The log is read after the
    // exit, when it is complete.
    sim.proc.terminate();
    ASSERT_TRUE(sim.proc.waitForFinished(5000));
    EXPECT_EQ(sim.proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.proc.exitCode(), 0);
    EXPECT_TRUE(sim.proc.readAllStandardError().contains("frame 11 11 40 01 52 00 04 00 00 00"));
}

TEST(Pty, ControllersAndTimeScaleFromTheCommandLine)
{
    // Three commands bring four replies of ten bytes, because go(7) is answered twice: by the 47
    // frame and, once the move is over, by the 6D 6F frame. Hence the wait for 40 bytes.
    Stagesim sim;
    ASSERT_TRUE(
        sim.start({QStringLiteral("--controllers"), QStringLiteral("7:8820:30"),
                   QStringLiteral("--time-scale"), QStringLiteral("0"), QStringLiteral("--pace")}));
    CMSComm comm;
    Bytes got;
    comm.onBytes = [&](const std::uint8_t* d, std::size_t n) { got.insert(got.end(), d, d + n); };
    comm.open(sim.path, LineSettings{});
    comm.discardInput();
    // 9600 is 0x2580 and travels low byte first, so the reply carries 80 25. The pulses set next,
    // 10 27, are 0x2710 or 10000 in the same order.
    comm.write(buildFrame(readAperture(7)));  // 30 mm: 9600 counts
    comm.write(buildFrame(setPulses(7, {0x10, 0x27, 0, 0})));
    comm.write(buildFrame(go(7)));  // instant at time scale 0
    EXPECT_TRUE(waitFor([&] { return got.size() >= 40; }));
    EXPECT_EQ(hex(got),
              "A4 00 23 07 4D 08 80 25 00 00 A4 00 23 07 50 00 10 27 00 00 "
              "A4 00 23 07 47 00 00 00 00 00 A4 00 23 07 6D 6F 00 00 00 00");
}

TEST(Pty, BadArgumentsGetTheUsageAndStatus2)
{
    // In turn: an unknown option, an option without its value, address 0, one address given twice,
    // a negative scale and a scale that is no number.
    const QStringList bad[] = {{QStringLiteral("--bogus")},
                               {QStringLiteral("--controllers")},
                               {QStringLiteral("--controllers"), QStringLiteral("0:7310")},
                               {QStringLiteral("--controllers"), QStringLiteral("1:7310,1:8820")},
                               {QStringLiteral("--time-scale"), QStringLiteral("-1")},
                               {QStringLiteral("--time-scale"), QStringLiteral("fast")}};
    for (const auto& args : bad) {
        QProcess p;
        p.start(QStringLiteral(STAGESIM_PATH), args);
        // The limit matters here: a simulator that accepted the arguments would go on serving, and
        // the test would fail after five seconds instead of hanging.
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains("usage: stagesim"))
            << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

TEST(Pty, TerminalThatGoesAwayIsReportedAsLost)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start());
    CMSComm comm;
    // Empty until the handler runs, so a call is told apart from no call whatever PortLoss value
    // it brings.
    std::optional<PortLoss> lost;
    comm.onLost = [&](PortLoss how) { lost = how; };
    comm.open(sim.path, LineSettings{});
    // Killing the process closes its end of the terminal, which the adapter sees as a hangup. The
    // test never calls close(), so isOpen() turning false is the adapter's own doing.
    sim.proc.kill();
    sim.proc.waitForFinished(5000);
    EXPECT_TRUE(waitFor([&] { return lost.has_value(); }));
    EXPECT_FALSE(comm.isOpen());
}

TEST(Pty, FramesWrittenJustBeforeTheCloseArriveWhole)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("-v")}));
    CMSComm comm;
    comm.open(sim.path, LineSettings{});
    comm.write(buildFrame(readRegisters(1, 0, 4)));
    comm.write(buildFrame(writeRegisters(2, 0, 1, 5, 0, 0)));
    // Both frames have to leave within close() itself, since nothing after it could still send
    // them.
    comm.close();  // no turn of the event loop in between
    QByteArray log;
    waitFor([&] {
        // Each read empties the process's buffer, so the pieces are gathered in log. The frame to
        // address 2 was written last; once it shows up, the one to address 1 is there as well.
        log += sim.proc.readAllStandardError();
        return log.contains("frame 11 11 40 02 57");
    });
    EXPECT_TRUE(log.contains("frame 11 11 40 01 52 00 04 00 00 00")) << log.toStdString();
    EXPECT_TRUE(log.contains("frame 11 11 40 02 57 00 01 05 00 00")) << log.toStdString();
}

// A terminal of our own whose far end reads only when told to: the port's
// queue can be filled to the brim.
struct StuckTerminal {
    int master = -1;
    int filler = -1;
    std::string path;

    // On failure the constructor returns with path still empty, which the tests check before going
    // on. O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    StuckTerminal()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        path = ptsname(master);
        // Non-blocking, so that a write to a full queue returns an error and fill() can stop; a
        // blocking write would hang, as nobody reads yet. Held open for the object's life, it also
        // keeps the far end from seeing a hangup when the adapter closes its own descriptor.
        filler = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios tio{};
        tcgetattr(filler, &tio);
        // Raw mode passes bytes through unchanged. With the usual output processing a byte 0A
        // would arrive as 0D 0A, and the byte counts compared later would not match.
        cfmakeraw(&tio);
        tcsetattr(filler, TCSANOW, &tio);
    }
    ~StuckTerminal()
    {
        if (filler >= 0) ::close(filler);
        if (master >= 0) ::close(master);
    }
    // Writes until the terminal takes no more, even after the system has
    // moved what it holds along inside.
    std::size_t fill()
    {
        std::vector<char> junk(4096, 'x');
        std::size_t total = 0;
        // Ends only after a whole pass in which not one byte was taken. The pause at the end of
        // each pass gives the system time to move bytes along and so free room for the next.
        for (bool took = true; took;) {
            took = false;
            for (;;) {
                const ssize_t n = ::write(filler, junk.data(), junk.size());
                if (n <= 0) break;
                // A write may take only part of the block, so the bytes taken are counted, not the
                // blocks. The caller uses the total as the offset at which its frame begins.
                total += static_cast<std::size_t>(n);
                took = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return total;
    }
    // Everything the far end has received so far.
    std::string readAll()
    {
        std::string got;
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        // Silence of 50 ms counts as the end of the data, so bytes that come later need another
        // call.
        while (::poll(&p, 1, 50) == 1) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
};

TEST(Pty, CloseWaitsForAFrameStuckBehindAFullQueue)
{
    StuckTerminal t;
    ASSERT_FALSE(t.path.empty());
    CMSComm comm;
    std::string unsent;
    comm.onUnsent = [&](const std::string& text) { unsent = text; };
    comm.open(t.path, LineSettings{});
    const std::size_t junk = t.fill();
    const Frame f = buildFrame(readAperture(5));
    comm.write(f);
    // The far end starts reading while the close waits.
    std::string got;
    // close() holds up this thread, so the reading needs one of its own. The delay lets close()
    // meet the full queue first. The two threads share got without a lock, which works because
    // this one touches it only after join().
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        got = t.readAll();
    });
    comm.close();
    reader.join();
    // Picks up whatever arrived after the reader had met its 50 ms of silence and stopped.
    got += t.readAll();
    EXPECT_EQ(unsent, "");
    // The exact sum shows that nothing was lost or sent twice. It must hold before substr(), which
    // throws if the offset lies past the end.
    ASSERT_EQ(got.size(), junk + f.size());
    EXPECT_EQ(got.substr(junk), std::string(f.begin(), f.end()));
}

TEST(Pty, APortThatCannotDrainIsClosedAnywayAndSaysSo)
{
    StuckTerminal t;
    ASSERT_FALSE(t.path.empty());
    CMSComm comm;
    std::string unsent;
    comm.onUnsent = [&](const std::string& text) { unsent = text; };
    bool lost = false;
    comm.onLost = [&](PortLoss) { lost = true; };
    comm.open(t.path, LineSettings{});
    // Nobody reads the far end in this test, so the queue stays full and the frame written next
    // has no way out.
    t.fill();
    comm.write(buildFrame(readAperture(5)));
    QElapsedTimer clock;
    clock.start();
    comm.close();
    // Ten bytes take 10.4 ms at 9600 baud; the margin comes on top.
    EXPECT_LT(clock.elapsed(), 2000) << "bounded, not the system's 30 s";
    EXPECT_FALSE(comm.isOpen());
    // The count in the text is the whole ten-byte frame: none of it was sent.
    EXPECT_EQ(unsent, "串口关闭时仍有10个字节未能发出。");
    // Lets a loss report still waiting in the event loop arrive, so that lost is not found false
    // merely because it was checked too early.
    QApplication::processEvents();
    EXPECT_FALSE(lost) << "a full queue is no lost port";
}

// A panel with its profile in a directory of its own, so no settings carry over between tests.
// Call open() first: the other helpers go through dlg, which is null until then.
struct PanelOnBus : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<CStageCtrlDlg> dlg;
    Bytes got;

    void open(std::vector<std::string> extra = {})
    {
        CStageCtrlDlg::Options o;
        o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
        o.extraPorts = std::move(extra);
        dlg = std::make_unique<CStageCtrlDlg>(o);
        // The panel's own handler is kept and called after the copy is taken, so the test sees the
        // bytes and the panel still gets its answers.
        auto forward = dlg->busPort().onBytes;
        dlg->busPort().onBytes = [this, forward](const std::uint8_t* d, std::size_t n) {
            got.insert(got.end(), d, d + n);
            forward(d, n);
        };
    }
    QComboBox* portList() { return qobject_cast<QComboBox*>(dlg->view().widget(PortList)); }
    void connectTo(const std::string& name)
    {
        // Searches the items' data, which holds the port's name, and not the text on display. The
        // result is -1 if the port is not listed.
        const int i = portList()->findData(QString::fromStdString(name));
        ASSERT_GE(i, 0) << name;
        portList()->setCurrentIndex(i);
        qobject_cast<QPushButton*>(dlg->view().widget(ConnectButton))->click();
        ASSERT_TRUE(dlg->core().link.linkOpen);
    }
    void send(const Payload& p)
    {
        dlg->core().guarded([&] { dlg->core().send(p); });
    }
};

TEST_F(PanelOnBus, SimulatedBusIsListedAndAnswersInRealTime)
{
    open({"/dev/pts/987"});
    std::vector<std::string> items;
    for (int i = 0; i < portList()->count(); ++i)
        items.push_back(portList()->itemData(i).toString().toStdString());
    EXPECT_NE(std::find(items.begin(), items.end(), "simulated bus"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "/dev/pts/987"), items.end());
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));

    connectTo("simulated bus");
    EXPECT_TRUE(dlg->busPort().simulating());
    QElapsedTimer t;
    t.start();
    send(readRegisters(5, 4, 4));
    EXPECT_TRUE(waitFor([&] { return got.size() >= 10; }));
    // Ten bits per byte with start and stop bit: 20 bytes are 200 bits, which take 20.8 ms at 9600
    // baud.
    EXPECT_GE(t.elapsed(), 20) << "ten bytes each way at 9600 baud";
    EXPECT_EQ(hex(got), "A4 00 23 05 52 54 88 20 01 00");

    // Default bus: @1..@4 stage controllers, @5 the aperture at 25 mm.
    for (int a = 1; a <= 4; ++a) EXPECT_EQ(dlg->busPort().bus().controller(a)->model(), 7310);
    // 25 mm at 320 counts per mm, the same scale as 30 mm for 9600 counts.
    EXPECT_EQ(dlg->busPort().bus().controller(5)->apertureCount(), 8000u);
}

TEST_F(PanelOnBus, ExtraPortIsOpenedThroughTheSerialAdapter)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start());
    open({sim.path});
    connectTo(sim.path);
    // Although stagesim answers here too, it does so from its own process over the terminal; the
    // panel's built-in bus stays out of it.
    EXPECT_FALSE(dlg->busPort().simulating());
    send(readRegisters(2, 0, 1));
    EXPECT_TRUE(waitFor([&] { return got.size() >= 10; }));
    EXPECT_EQ(hex(got), "A4 00 23 02 52 02 00 00 00 00");
}

// The box names the port in the panel's words, whatever language Qt's own
// error texts are in (the tests load Qt's Chinese ones, as the window does).
TEST_F(PanelOnBus, TerminalThatGoesAwayClosesTheLinkAndNamesThePort)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start());
    open({sim.path});
    connectTo(sim.path);
    dlg->core().program.append(ProgramStep{1, 0, 10, {1, 0, 0, 0}, 0, 1.0});
    QStringList shown;
    QTimer closer;
    // The box waits in an event loop of its own until it is accepted, and the timer keeps firing
    // inside that loop. It has to run before the kill, as the moment the loss is noticed is not
    // known.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                shown << box->text();
                box->accept();
            }
    });
    closer.start(20);
    sim.proc.kill();
    sim.proc.waitForFinished(5000);
    EXPECT_TRUE(waitFor([&] { return !dlg->core().link.linkOpen; }));
    EXPECT_TRUE(waitFor([&] { return !shown.isEmpty(); }));
    // One loss raises one box, although the timer looks for boxes every 20 ms.
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.value(0).toStdString(),
              "串口" + sim.path + "已断开（适配器被拔出或已被关闭）。");
    EXPECT_TRUE(qobject_cast<QComboBox*>(dlg->view().widget(PortList))->isEnabled());
    EXPECT_EQ(dlg->core().program.count(), 1u);
}

TEST_F(PanelOnBus, VanishedBusClosesTheLinkAndKeepsTheProgram)
{
    open();
    connectTo("simulated bus");
    dlg->core().program.append(ProgramStep{1, 0, 10, {1, 0, 0, 0}, 0, 1.0});
    // The box would block offscreen; close it when it shows.
    QString shown;
    // Set up before vanish() because the box opens within that call: the timer fires in the box's
    // own event loop and closes it, and only then does vanish() return. That is why the checks
    // below need no waiting.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                shown = box->text();
                box->accept();
            }
    });
    dlg->busPort().bus().vanish("gone");
    EXPECT_TRUE(shown.endsWith(QStringLiteral("已断开（适配器被拔出或已被关闭）。"))) << shown.toStdString();
    EXPECT_FALSE(dlg->core().link.linkOpen);
    EXPECT_FALSE(dlg->busPort().isOpen());
    // The step added before the loss is still there: closing the link leaves the program alone.
    EXPECT_EQ(dlg->core().program.count(), 1u);
}

}  // namespace
}  // namespace kvt
