// The port list of the window follows the ports; the serial adapter tells a
// port held by another program from one the user may not open, on real
// terminals.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "qtio/ms_comm.h"
#include "qtio/port_refusal.h"
#include "app/stage_ctrl_dlg.h"
#include "rig/recording_port.h"

namespace kvt {
namespace {

// Through the window's timer and combo box: an adapter plugged in appears and
// the operator's choice stays on its name.
TEST(PortWatchWindow, APluggedAdapterAppearsAndTheChoiceStays)
{
    QTemporaryDir dir;
    test::RecordingPort port;
    port.names = {"ttyS0", "ttyUSB1"};
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
    o.port = &port;
    CStageCtrlDlg dlg(o);
    dlg.show();
    auto* list = qobject_cast<QComboBox*>(dlg.view().widget(PortList));
    ASSERT_TRUE(list);
    list->setCurrentIndex(1);
    port.names = {"ttyS0", "ttyUSB0", "ttyUSB1"};
    QElapsedTimer t;
    t.start();
    while (list->count() != 3 && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(1), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(list->currentText(), QStringLiteral("ttyUSB1"));
}

// A pseudo-terminal whose other end stays open for the test.
struct Pty {
    int master = -1;
    std::string path;
    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) path = ptsname(master);
    }
    ~Pty()
    {
        if (master >= 0) close(master);
    }
};

TEST(PortRefusal, APortOpenInAnotherProgramIsInUse)
{
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    CMSComm holder;
    holder.open(pty.path, LineSettings{});
    CMSComm second;
    try {
        second.open(pty.path, LineSettings{});
        FAIL() << "opened a port that is held";
    } catch (const SerialError& e) {
        EXPECT_EQ(e.fault(), PortFault::InUse) << e.what();
        EXPECT_STRNE(e.what(), "");
    }
    EXPECT_FALSE(second.isOpen());
    EXPECT_TRUE(holder.isOpen());
}

// Root may open anything, so only a user without rights sees NoPermission;
// the panel run as such a user is tried in the stagectl tests.
TEST(PortRefusal, AFileTheUserMayNotOpenNamesItsGroup)
{
    if (geteuid() == 0) GTEST_SKIP() << "root has every right";
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    ASSERT_EQ(chmod(pty.path.c_str(), 0), 0);
    struct stat st {};
    ASSERT_EQ(stat(pty.path.c_str(), &st), 0);
    const group* g = getgrgid(st.st_gid);
    const SerialError e = refusedOpen("Permission denied", pty.path);
    EXPECT_EQ(e.fault(), PortFault::NoPermission);
    EXPECT_EQ(e.group(), g ? g->gr_name : "");
    EXPECT_STREQ(e.what(), "Permission denied");
}

// A missing device is told by Qt's error code, whatever language its text is
// in; other failures keep only the port's own text.
TEST(PortRefusal, AMissingPortIsToldApartFromOtherFailures)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("not-a-tty"));
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const std::pair<std::string, PortFault> table[] = {
        {"/dev/no-such-tty", PortFault::Missing},
        {plain.toStdString(), PortFault::Other},
    };
    for (const auto& [name, fault] : table) {
        CMSComm comm;
        try {
            comm.open(name, LineSettings{});
            ADD_FAILURE() << "opened " << name;
        } catch (const SerialError& e) {
            EXPECT_EQ(e.fault(), fault) << name << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace kvt
