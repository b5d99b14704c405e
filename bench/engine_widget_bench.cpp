// How long the window's event loop is blocked when a run starts with 10,000
// steps x 100 cycles: the million-line listing goes into the log widget. A
// 2 ms timer records the longest gap between its ticks from the Run handler's
// return until the widget holds the whole listing. Exits 1 when the widget
// ends incomplete or the event loop was blocked for more than 100 ms.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/bitmap_edit.h"
#include "app/stage_ctrl_dlg.h"
#include "proc_status.h"
#include "rig/recording_port.h"

using namespace kvt;

namespace {

struct Blocks {
    qint64 handlerMs = 0;  // the Run handler itself: the core's expansion and listing
    qint64 longestMs = 0;  // the longest gap between ticks after the handler returned
    qint64 fillMs = 0;     // from the handler's return until the log widget is complete
};

// Posts `work` to the event loop and then runs the loop until `done` holds; a
// 2 ms timer records the longest stretch without a tick once `work` returned.
Blocks measure(const std::function<void()>& work, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    Blocks b;
    qint64 last = -1, workEnd = -1;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0) b.longestMs = std::max(b.longestMs, now - last);
        last = now;
        if (workEnd >= 0 && done()) {
            b.fillMs = now - workEnd;
            loop.quit();
        }
    });
    QTimer::singleShot(10, [&] {
        QElapsedTimer w;
        w.start();
        work();
        b.handlerMs = w.elapsed();
        workEnd = last = clock.elapsed();
        tick.start(2);
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    return b;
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
    dlg.view().setSelection(StageTypeList, StageKvtA);
    dlg.view().setText(ResolutionEdit, "0.001");
    dlg.view().setText(CyclesEdit, "10000");
    core.panel.selectedAddress = 1;
    if (!core.addStep.add()) {
        std::printf("could not add the steps\n");
        return 1;
    }
    QApplication::processEvents();
    dlg.view().setText(CyclesEdit, "100");

    auto* log = qobject_cast<CBitmapEdit*>(dlg.view().widget(LogEdit));
    if (!log) {
        std::printf("the log is not a CBitmapEdit\n");
        return 1;
    }
    const long rssBefore = statusKb("VmRSS:");
    const Blocks b = measure([&] { core.onCommand(RunButton); }, [&] { return !log->filling(); });
    const int lines = log->document()->blockCount();
    const bool whole = log->logText() == core.log.text();
    std::printf("run start with 10000 steps x 100 cycles, listing into the log widget:\n");
    std::printf("  %zu steps, widget holds %d lines%s\n", core.program.count(), lines,
                whole ? "" : " (INCOMPLETE)");
    std::printf("  the Run handler (core expansion and listing) took %lld ms\n",
                static_cast<long long>(b.handlerMs));
    std::printf("  the widget filled in %lld ms; longest block of the event loop meanwhile "
                "%lld ms (target 100)\n",
                static_cast<long long>(b.fillMs), static_cast<long long>(b.longestMs));
    std::printf("  RSS %.1f MB before, %.1f MB after, peak %.1f MB\n", rssBefore / 1024.0,
                statusKb("VmRSS:") / 1024.0, statusKb("VmHWM:") / 1024.0);
    return whole && b.longestMs <= 100 ? 0 : 1;
}
