// The window serves its open port: stagectl goes through it, clients are
// counted on the status line and named in the log, and the window's 停止
// stops a client's run.
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "../cli/serve_client.h"
#include "app/run_status_view.h"
#include "app/stage_ctrl_dlg.h"
#include "event_loop_wait.h"
#include "base/numbers.h"
#include "base/texts.h"
#include "panel/panel_status.h"
#include "rig/recording_port.h"

namespace kvt {
namespace {

// A client's command may run for seconds.
bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    return test::waitFor(done, ms);
}

// A client's answer, with the window's event loop turning meanwhile.
std::string answer(test::LineClient& c)
{
    std::optional<std::string> l;
    waitFor([&] { return (l = c.line(0)).has_value(); });
    return l.value_or("(no answer)");
}

using Stagesim = test::WindowStagesim;

TEST(ServedWindow, StagectlGoesThroughTheWindowAndTheWindowStopsAClientsRun)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--time-scale"), QStringLiteral("0.2")}));
    QTemporaryDir dir;
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
    {
        // A port no socket can have (70561 cut to 16 bits is 5025) means none.
        QFile f(o.profilePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Serve]\nTcpPort=70561\n");
    }
    o.extraPorts = {sim.path};
    auto dlg = std::make_unique<CStageCtrlDlg>(o);
    dlg->show();
    auto* ports = qobject_cast<QComboBox*>(dlg->view().widget(PortList));
    ports->setCurrentIndex(ports->findData(QString::fromStdString(sim.path)));
    qobject_cast<QPushButton*>(dlg->view().widget(ConnectButton))->click();
    ASSERT_TRUE(dlg->core().link.linkOpen);
    ASSERT_TRUE(waitFor([&] { return !dlg->service().where().empty(); })) << "the open port is served";
    EXPECT_EQ(dlg->service().where().find("127.0.0.1"), std::string::npos) << dlg->service().where();

    // A one-shot stagectl on the same port goes through the window.
    auto stagectl = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(STAGECTL_PATH),
                QStringList{QStringLiteral("--port"), QString::fromStdString(sim.path)} + args);
        waitFor([&] { return p.state() == QProcess::NotRunning; }, 60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    auto [code, said] = stagectl({QStringLiteral("stage"), QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_EQ(code, 0) << said.toStdString();
    // The log names the client behind each command (until a run's end empties it).
    EXPECT_NE(dlg->core().log.text().find("客户端local-1：stage 1 2"), std::string::npos)
        << dlg->core().log.text();
    std::tie(code, said) = stagectl({QStringLiteral("jog"), QStringLiteral("1"), QStringLiteral("--travel"),
                                     QStringLiteral("2")});
    EXPECT_EQ(code, 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("going through it"))) << said.toStdString();
    EXPECT_DOUBLE_EQ(dlg->core().records.ofAddress(1).position, 2) << "the window's own positions moved";

    // Two clients attached, counted on the status line.
    auto a = test::LineClient::local(dlg->service().where());
    auto b = test::LineClient::local(dlg->service().where());
    ASSERT_TRUE(a && b);
    a->send("zero 1\n");
    EXPECT_EQ(answer(*a), "ok zero 1 0 mm known");
    b->send("watch on\n");
    EXPECT_EQ(answer(*b), "ok");
    PanelStatus s = panelStatus(dlg->core());
    s.clients = dlg->service().clients();
    EXPECT_EQ(s.clients, 2u);
    EXPECT_NE(statusLine(s).find("2个客户端已连接"), std::string::npos) << statusLine(s);

    // A's run holds the line: the window's clicks that would send are refused;
    // its 停止 ends the run after the move on the line.
    // A client's command runs in a nested event loop: the window acts from a timer.
    std::string busy;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (!dlg->core().engine.running() || dlg->core().records.ofAddress(1).position != 0) return;
        clicker.stop();
        QTimer::singleShot(1000, [&] {
            busy = dlg->service().busyFor(ScanButton);
            qobject_cast<QPushButton*>(dlg->view().widget(StopButton))->click();
        });
    });
    clicker.start(20);
    a->send("verbose on\njog 1 --travel 5 --cycles 4\n");
    EXPECT_EQ(answer(*a), "ok");
    std::string last;
    waitFor([&] {
        auto l = a->line(0);
        if (l) last = *l;
        return l && (*l == "ok" || l->rfind("error: ", 0) == 0);
    });
    EXPECT_EQ(last.rfind("error: ", 0), 0u) << last;
    EXPECT_EQ(busy, "local-3: jog 1 --travel 5 --cycles 4");
    const double at = dlg->core().records.ofAddress(1).position;
    EXPECT_TRUE(at == 5 || at == 10 || at == 15) << at << " (20: not stopped)";

    for (const char* lang : {"zh", "en"}) {
        dlg->setLanguage(std::string(lang) == "en" ? Language::English : Language::Chinese);
        waitFor([] { return false; }, 300);  // the status line follows
        dlg->grab().save(QStringLiteral("shots/served_window_%1.png").arg(QLatin1String(lang)));
    }
    dlg->setLanguage(Language::Chinese);

    // The context menu's TCP port: on 127.0.0.1, and remembered.
    const int port = test::freeTcpPort();
    dlg->setClientTcpPort(port);
    ASSERT_TRUE(waitFor([&] {
        return dlg->service().where().find("127.0.0.1:" + std::to_string(port)) != std::string::npos;
    }));
    auto t = test::LineClient::tcp(port);
    ASSERT_TRUE(t);
    t->send("position 1\n");
    EXPECT_EQ(answer(*t), "ok position 1 " + formatDouble(at) + " mm known");

    dlg.reset();
    IniProfile profile(o.profilePath);
    EXPECT_EQ(profile.readInt("Serve", "TcpPort", 0), port);
}

// The window's own run is the window's: ending the service as the window
// closes neither stops it through a client's path nor raises a box then.
TEST(ServedWindow, ClosingTheWindowMidItsOwnRunRaisesNoBox)
{
    QTemporaryDir dir;
    test::RecordingPort port;
    port.names = {"COM1"};
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
    o.port = &port;
    auto dlg = std::make_unique<CStageCtrlDlg>(o);
    dlg->show();
    StageCtrl& core = dlg->core();
    dlg->view().setSelection(PortList, 0);
    core.onCommand(ConnectButton);
    ASSERT_TRUE(waitFor([&] { return !dlg->service().where().empty(); })) << "the open port is served";
    dlg->view().setSelection(StageTypeList, StageKvtA);
    dlg->view().setText(ResolutionEdit, "0.001");
    core.panel.selectedAddress = 1;
    ASSERT_TRUE(core.addStep.add());
    core.onCommand(RunButton);
    ASSERT_TRUE(core.engine.running());
    // A box that opens is noted and closed, so that the test ends either way.
    int boxes = 0;
    auto* watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, [&boxes] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            ++boxes;
            w->close();
        }
    });
    watch->start(5);
    dlg.reset();
    watch->stop();
    delete watch;
    EXPECT_EQ(boxes, 0);
}

}  // namespace
}  // namespace kvt
