// How long the window's event loop is blocked when a run starts with 10,000
// steps x 100 cycles: the million-line listing goes into the log widget. A
// 2 ms timer records the longest gap between its ticks while the run starts
// and the window settles. Prints figures; asserts nothing.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/stage_ctrl_dlg.h"
#include "rig/recording_port.h"

using namespace kvt;

namespace {

long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string k = key;
    while (std::getline(in, line))
        if (line.compare(0, k.size(), k) == 0) return std::stol(line.substr(k.size() + 1));
    return -1;
}

// Runs the event loop for `ms` with `work` posted at its start; returns the
// longest stretch without a tick of a 2 ms timer, and the time `work` took.
std::pair<qint64, qint64> longestBlock(int ms, const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0, workMs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(2);
    QTimer::singleShot(10, [&] {
        QElapsedTimer w;
        w.start();
        work();
        workMs = w.elapsed();
    });
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return {longest, workMs};
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    test::RecordingPort port;
    port.names = {"COM1"};
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
    o.port = &port;
    CStageCtrlDlg dlg(o);
    dlg.show();
    QApplication::processEvents();

    StageCtrl& core = dlg.core();
    auto* ports = qobject_cast<QComboBox*>(dlg.view().widget(PortList));
    dlg.view().setSelection(PortList, ports ? ports->findText(QStringLiteral("COM1")) : 0);
    core.onCommand(ConnectButton);
    dlg.view().setText(ResolutionEdit, "0.001");
    dlg.view().setText(CyclesEdit, "10000");
    core.panel.selectedAddress = 1;
    if (!core.addStep.add()) {
        std::printf("could not add the steps\n");
        return 1;
    }
    QApplication::processEvents();
    dlg.view().setText(CyclesEdit, "100");

    const long rssBefore = statusKb("VmRSS:");
    const auto [blocked, pressMs] = longestBlock(8000, [&] { core.onCommand(RunButton); });
    auto* log = qobject_cast<QPlainTextEdit*>(dlg.view().widget(LogEdit));
    std::printf("run start with 10000 steps x 100 cycles, listing into the log widget:\n");
    std::printf("  %zu steps, widget holds %d lines\n", core.program.count(),
                log ? log->document()->blockCount() : -1);
    std::printf(
        "  the Run handler took %lld ms; longest block of the event loop %lld ms "
        "(target 100)\n",
        static_cast<long long>(pressMs), static_cast<long long>(blocked));
    std::printf("  RSS %.1f MB before, %.1f MB after, peak %.1f MB\n", rssBefore / 1024.0,
                statusKb("VmRSS:") / 1024.0, statusKb("VmHWM:") / 1024.0);
    return 0;
}
