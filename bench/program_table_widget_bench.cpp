// The program table and path plot with a 10,000-step program, in the real
// window offscreen: loading it (the table follows, the plot is drawn, both are
// painted), each kind of edit and its undo (the core's checks, the listing in
// the log, the table and the plot again), scrolling to the end, and the
// 100 ms poll during a run.
//
// A stall is the longest time the event loop could not answer: the action's
// own call, or the delivery of any one event that followed from it (a paint,
// the plot's redraw). Each action prints its longest stall and its whole time
// until everything it caused was done; exits with 1 when a stall is longer
// than 100 ms or an action was refused (a message box) and so not measured.
#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QTimer>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/program_table_model.h"
#include "app/program_window.h"
#include "app/stage_ctrl_dlg.h"
#include "panel/window_width.h"
#include "rig/make_step.h"
#include "rig/recording_port.h"

using namespace kvt;

namespace {

constexpr std::size_t kSteps = 10000;
constexpr double kBudgetMs = 100;
double g_worst = 0;
int g_boxes = 0;  // a refused action was not measured

// Times the delivery of every event the loop hands out (not the nested ones).
class TimingApp : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* e) override
    {
        if (depth_++ > 0) {
            const bool r = QApplication::notify(receiver, e);
            --depth_;
            return r;
        }
        QElapsedTimer t;
        t.start();
        const bool r = QApplication::notify(receiver, e);
        --depth_;
        longest = std::max(longest, static_cast<double>(t.nsecsElapsed()) / 1e6);
        return r;
    }
    double longest = 0;

private:
    int depth_ = 0;
};

TimingApp* g_app = nullptr;

// Runs `what`, then the event loop until all it caused is done.
void timed(const char* name, const std::function<void()>& what)
{
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    what();
    const double call = static_cast<double>(t.nsecsElapsed()) / 1e6;
    g_app->longest = 0;
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    const double stall = std::max(call, g_app->longest);
    const double all = static_cast<double>(t.nsecsElapsed()) / 1e6;
    g_worst = std::max(g_worst, stall);
    std::printf("%-44s stall %6.1f ms   all %6.1f ms\n", name, stall, all);
}

std::vector<ProgramStep> program(RunMode mode)
{
    std::vector<ProgramStep> steps;
    steps.reserve(kSteps);
    const int n = groupSize(mode);
    for (std::size_t i = 0; i < kSteps; ++i) {
        const int address = mode == RunMode::Sequential ? static_cast<int>(i % 7) + 1
                                                          : static_cast<int>(i % n) + 1;
        const double travel = 0.5 + static_cast<double>(i % 13);
        const int dir = (i / 3) % 2 == 0 ? 0 : 1;
        steps.push_back(test::makeStep(address, dir, 10 + static_cast<int>(i % 9),
                                       static_cast<std::uint32_t>(2 * travel / 0.001) + 1,
                                       mode == RunMode::Sequential ? 20 : 0, dir ? -travel : travel));
    }
    return steps;
}

void measure(RunMode mode, const char* title)
{
    QTemporaryDir dir;
    test::RecordingPort port;
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
    o.port = &port;
    CStageCtrlDlg dlg(o);
    dlg.show();
    StageCtrl& core = dlg.core();
    core.onCommand(WidthLabel);  // the log on screen: the listing is painted too
    ProgramWindow* w = dlg.openProgramWindow();
    w->resize(1300, 700);
    QApplication::processEvents();
    ProgramTableModel* m = w->model();
    std::printf("\n%s, %zu steps\n", title, kSteps);

    // The panel's step: stage type, resolution and an address that fits.
    qobject_cast<QComboBox*>(dlg.view().widget(StageTypeList))->setCurrentIndex(StageKvtA);
    qobject_cast<QLineEdit*>(dlg.view().widget(ResolutionEdit))->setText(QStringLiteral("0.001"));
    const int address = mode == RunMode::Sequential ? 1 : 2;
    auto* addresses = qobject_cast<QComboBox*>(dlg.view().widget(AddressList));
    if (addresses->count() == 0)  // as a scan that found @1..@3 leaves it
        addresses->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    addresses->setCurrentIndex(address - 1);
    core.panel.selectedAddress = static_cast<std::uint8_t>(address);
    core.panel.addressIndex = address - 1;
    for (int a = 1; a <= 7; ++a) core.records.ofAddress(a).stageType = StageKvtA;
    core.progState.runMode = mode;
    core.progState.autoSequence = mode == RunMode::Sequential ? 0 : 1;
    timed("load (table, estimate, plot, paint)", [&] {
        core.program.replace(program(mode));
        core.log.replace(programListing(core.program, true), static_cast<int>(kSteps));
        w->poll();
    });
    std::printf("%-44s %8lld points\n", "plot points",
                [&] {
                    long long n = 0;
                    for (auto* l : w->plot().lines()) n += l->count();
                    return n;
                }());
    const int mid = static_cast<int>(kSteps / 2);
    const int travelColumn = ProgramTableModel::TravelColumn;
    timed("edit a travel in the middle", [&] {
        m->setData(m->index(mid, travelColumn), QStringLiteral("7.25"), Qt::EditRole);
    });
    timed("undo it", [&] { m->undo(); });
    timed("redo it", [&] { m->redo(); });
    w->table()->selectRow(mid);
    const int n = groupSize(mode);
    std::vector<std::size_t> group;
    for (int i = 0; i < n; ++i) group.push_back(static_cast<std::size_t>(mid - mid % n + i));
    timed("delete a step (a group when synchronized)", [&] { m->removeSteps(group); });
    timed("undo the delete", [&] { m->undo(); });
    timed("move it up", [&] { m->moveSteps(group, true); });
    timed("insert from the panel at the end", [&] { m->insertFromPanel(kSteps); });
    timed("  part: the listing in the log", [&] {
        core.log.replace(programListing(core.program, true), static_cast<int>(core.program.count()));
    });
    timed("  part: the plot drawn again", [&] {
        w->plot().show(programPath(core.program.steps(), m->estimate(), m->scales()),
                       w->chartView()->width());
    });
    timed("  part: the estimate", [&] { estimateRun(core.program.steps(), mode, 1); });
    timed("  part: the path", [&] { programPath(core.program.steps(), m->estimate(), m->scales()); });
    timed("scroll the table to the end", [&] { w->table()->scrollToBottom(); });
    timed("poll without a change", [&] { w->poll(); });
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApp app(argc, argv);
    g_app = &app;
    // A message box would wait for a click: close it, and say so.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            ++g_boxes;
            const auto* m = qobject_cast<QMessageBox*>(box);
            std::printf("(a message box appeared and was closed: %s)\n",
                        m ? m->text().toUtf8().constData() : "");
            box->close();
        }
    });
    boxes.start(20);
    measure(RunMode::Sequential, "Sequential");
    measure(RunMode::Sync3, "Sync3");
    std::printf("\nlongest stall %.1f ms of a %.0f ms budget (%.2f)\n", g_worst, kBudgetMs,
                g_worst / kBudgetMs);
    if (g_boxes > 0) std::printf("%d actions were refused and not measured\n", g_boxes);
    return g_worst > kBudgetMs || g_boxes > 0 ? 1 : 0;
}
