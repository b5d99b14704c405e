// A 100,000-point serpentine written into the program from the pattern
// dialog, in the real window offscreen: the steps made, the table, the
// estimate, the listing in the log and the plot followed and painted.
//
// A 2 ms timer records the longest gap between its ticks while the dialog's
// OK is pressed from the event loop and everything it caused is done: the
// longest time the loop could not answer. The undo of the whole pattern is
// measured the same way. Exits with 1 when a gap is longer than 100 ms or a
// message box refused the pattern.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/pattern_dlg.h"
#include "app/program_table_model.h"
#include "app/program_window.h"
#include "app/stage_ctrl_dlg.h"
#include "panel/pattern_editing.h"
#include "rig/recording_port.h"

using namespace kvt;

namespace {

constexpr double kBudgetMs = 100;
int g_boxes = 0;

// Runs `what` from the event loop and turns the loop until `done` holds,
// recording the longest gap between the ticks of a 2 ms timer.
double longestGap(const char* name, const std::function<void()>& what, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, static_cast<double>(now - last) / 1e6);
        last = now;
    });
    tick.start(2);
    QTimer::singleShot(10, what);
    QElapsedTimer all;
    all.start();
    while (all.elapsed() < 10 || !done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    // Whatever the change queued (the plot's redraw, paints) is delivered too.
    const qint64 settle = all.elapsed();
    while (all.elapsed() < settle + 300) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("%-40s longest gap %7.1f ms   until done %7.1f ms\n", name, worst, static_cast<double>(settle));
    return worst;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++g_boxes;
            std::printf("(a message box appeared and was closed: %s)\n", m->text().toUtf8().constData());
            m->close();
        }
    });
    boxes.start(20);

    QTemporaryDir dir;
    test::RecordingPort port;
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
    o.port = &port;
    CStageCtrlDlg dlg(o);
    dlg.show();
    StageCtrl& core = dlg.core();
    core.onCommand(WidthLabel);  // the log on screen: the listing is painted too
    for (int a = 1; a <= 2; ++a) core.records.ofAddress(a).stageType = StageKvtA;
    ProgramWindow* w = dlg.openProgramWindow();
    w->resize(1300, 700);
    QApplication::processEvents();

    // 500 x 200 points, 0.01 mm apart.
    PatternDialog* d = openPatternDialog(core, *w->model(), w);
    d->shape()->setCurrentIndex(2);
    const char* fields[2][3] = {{"0", "0.01", "500"}, {"0", "0.01", "200"}};
    for (int a = 0; a < 2; ++a) {
        d->start(a)->setText(QString::fromLatin1(fields[a][0]));
        d->step(a)->setText(QString::fromLatin1(fields[a][1]));
        d->count(a)->setText(QString::fromLatin1(fields[a][2]));
    }
    d->dwell()->setText(QStringLiteral("20"));
    std::printf("%s\n", d->points()->text().toUtf8().constData());
    const std::size_t expected = 100000 - 1;
    // The parts: the steps made, and the edit made of them through the core.
    {
        QElapsedTimer t;
        t.start();
        PatternEditing editing(core.panel, core.view, core, core.engine, core.records, core);
        PatternSpec spec;
        spec.shape = PatternShape::Serpentine;
        spec.fast = {1, 0, 0.01, 500};
        spec.slow = PatternAxis{2, 0, 0.01, 200};
        spec.dwellMs = 20;
        const auto e = editing.place(spec, false);
        std::printf("%-40s %7.1f ms (%zu steps)\n", "  part: the steps made (core)", static_cast<double>(t.nsecsElapsed()) / 1e6,
                    e ? e->splices.front().inserted.size() : 0);
    }
    double worst = longestGap("write the pattern (OK pressed)", [d] { d->accept(); },
                              [&] { return core.program.count() == expected || g_boxes > 0; });
    std::printf("%-40s %zu steps, table %d rows\n", "program", core.program.count(), w->model()->rowCount());
    worst = std::max(worst, longestGap("undo the whole pattern", [w] { w->model()->undo(); },
                                       [&] { return core.program.count() == 0; }));
    worst = std::max(worst, longestGap("redo it", [w] { w->model()->redo(); },
                                       [&] { return core.program.count() == expected; }));
    std::printf("\nlongest gap %.1f ms of a %.0f ms budget (%.2f)\n", worst, kBudgetMs, worst / kBudgetMs);
    if (g_boxes > 0) std::printf("the pattern was refused and not measured\n");
    return worst > kBudgetMs || g_boxes > 0 ? 1 : 0;
}
