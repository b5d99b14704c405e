// Cost of one reply event in the real window (assemble, log, trace, refresh,
// scroll, and the repaint of the log widget) with an empty log against the
// same event with a million lines already in the widget. Offscreen, the
// window wide so that the log is on screen and painted.
//
// Prints both times and their ratio; exits with 1 when the ratio is above 1.5.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/stage_ctrl_dlg.h"
#include "panel/window_width.h"
#include "rig/recording_port.h"

using namespace kvt;

namespace {

// An ordinary end of move from @1 (no program: nothing but the log).
const std::uint8_t kReply[] = {0xA4, 0x00, 0x23, 0x01, 'k', 'o', 0x00, 0x00, 0x00, 0x00};

struct Window {
    QTemporaryDir dir;
    test::RecordingPort port;
    std::unique_ptr<CStageCtrlDlg> dlg;

    explicit Window(int lines)
    {
        CStageCtrlDlg::Options o;
        o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
        o.port = &port;
        dlg = std::make_unique<CStageCtrlDlg>(o);
        dlg->show();
        dlg->core().onCommand(WidthLabel);  // the log on screen
        dlg->core().link.currentAddress = 1;
        std::string big;
        const std::string line = "#01 ok 00 00 00 00 \r\n";
        big.reserve(line.size() * static_cast<std::size_t>(lines));
        for (int i = 0; i < lines; ++i) big += line;
        dlg->core().log.replace(big, lines);
        dlg->core().onCommEvent();
        QApplication::processEvents();
    }
    int widgetLines()
    {
        auto* log = qobject_cast<QPlainTextEdit*>(dlg->view().widget(LogEdit));
        return log ? log->blockCount() : -1;
    }
};

// Of the last measurement: the part spent in the receive entry itself (the
// rest is the turn of the event loop that repaints).
double g_receiveNs = 0;

double nsPerEvent(Window& w, int events)
{
    QElapsedTimer t, r;
    t.start();
    qint64 receive = 0;
    for (int i = 0; i < events; ++i) {
        r.start();
        w.dlg->core().onReceive(kReply, sizeof kReply);
        receive += r.nsecsElapsed();
        QApplication::processEvents();  // the repaint belongs to the event
    }
    g_receiveNs = static_cast<double>(receive) / events;
    return static_cast<double>(t.nsecsElapsed()) / events;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kLines = 1000000;
    constexpr int kEvents = 1000;
    constexpr int kRounds = 7;

    QElapsedTimer fill;
    fill.start();
    Window empty(0);
    Window full(kLines);
    const qint64 fillMs = fill.elapsed();
    std::vector<double> tEmpty, tFull, rEmpty, rFull;
    nsPerEvent(empty, kEvents);  // warm-up
    nsPerEvent(full, kEvents);
    for (int r = 0; r < kRounds; ++r) {
        empty.dlg->core().log.replace("", 0);
        empty.dlg->core().onCommEvent();
        QApplication::processEvents();
        tEmpty.push_back(nsPerEvent(empty, kEvents));
        rEmpty.push_back(g_receiveNs);
        tFull.push_back(nsPerEvent(full, kEvents));
        rFull.push_back(g_receiveNs);
    }
    // For scale: a turn of the event loop with nothing to do.
    std::vector<double> idle;
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kEvents; ++i) QApplication::processEvents();
        idle.push_back(static_cast<double>(t.nsecsElapsed()) / kEvents);
    }
    std::sort(idle.begin(), idle.end());
    std::sort(rEmpty.begin(), rEmpty.end());
    std::sort(rFull.begin(), rFull.end());
    std::sort(tEmpty.begin(), tEmpty.end());
    std::sort(tFull.begin(), tFull.end());
    const double e = tEmpty[kRounds / 2], f = tFull[kRounds / 2];
    const double ratio = f / e;
    std::printf("reply event, empty log widget:            %9.0f ns (median of %d x %d)\n", e,
                kRounds, kEvents);
    std::printf("reply event, %d lines in the widget: %9.0f ns\n", kLines, f);
    std::printf("  of which the receive entry (core, log append, refresh): %.0f ns and %.0f ns\n",
                rEmpty[kRounds / 2], rFull[kRounds / 2]);
    std::printf("  a turn of the event loop with nothing to do: %.0f ns\n", idle[kRounds / 2]);
    std::printf("ratio full/empty: %.2f (limit 1.50) %s\n", ratio, ratio <= 1.5 ? "ok" : "OVER");
    std::printf("widget now holds %d lines; filling it took %lld ms\n", full.widgetLines(),
                static_cast<long long>(fillMs));
    return ratio <= 1.5 ? 0 : 1;
}
