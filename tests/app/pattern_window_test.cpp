// The scan pattern dialog of the program window: the points counted as they
// are typed, the steps it writes into the program through the core (the
// same as the core makes them, undone in one step), a pattern past the bound
// and one the synchronized mode cannot take refused with the core's message,
// and pictures of the dialog and of the generated program with its plot in
// both languages (shots/ in the working directory).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

#include "qtio/language.h"
#include "app/modal_watch.h"
#include "app/pattern_dlg.h"
#include "app/program_table_model.h"
#include "app/program_window.h"
#include "app/stage_ctrl_dlg.h"
#include "base/pattern_texts.h"
#include "panel/pattern_editing.h"
#include "program/step_edits.h"

namespace kvt {
namespace {

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

struct PatternWindow : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<CStageCtrlDlg> dlg;
    ProgramWindow* program = nullptr;

    void SetUp() override
    {
        // A stage of the first row at @1 and @2.
        {
            QSettings ini(dir.filePath(QStringLiteral("StageCtrl.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("KVT-XX/KVT0"), QStringLiteral("0"));
            ini.setValue(QStringLiteral("KVT-XX/KVT1"), QStringLiteral("0"));
        }
        CStageCtrlDlg::Options o;
        o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
        dlg = std::make_unique<CStageCtrlDlg>(o);
        dlg->show();
        program = dlg->openProgramWindow();
        QApplication::processEvents();
    }
    StageCtrl& core() { return dlg->core(); }
    // The dialog with a serpentine of x by y points typed in; 0.5 mm along
    // @1, 1 mm along @2.
    QPointer<PatternDialog> typed(int x, int y, int dwell)
    {
        QPointer<PatternDialog> d = openPatternDialog(core(), *program->model(), program);
        d->shape()->setCurrentIndex(2);
        d->address(0)->setValue(1);
        d->address(1)->setValue(2);
        const QString fields[2][3] = {{"0", "0.5", QString::number(x)}, {"0", "1", QString::number(y)}};
        for (int a = 0; a < 2; ++a) {
            d->start(a)->setText(fields[a][0]);
            d->step(a)->setText(fields[a][1]);
            d->count(a)->setText(fields[a][2]);
        }
        d->fast()->setCurrentIndex(0);
        d->dwell()->setText(QString::number(dwell));
        d->passes()->setText(QStringLiteral("1"));
        return d;
    }
    // What the core makes of it, from where the plot has the stages.
    std::vector<ProgramStep> made(int x, int y, int dwell)
    {
        PatternSpec s;
        s.shape = PatternShape::Serpentine;
        s.fast = {1, 0, 0.5, x};
        s.slow = PatternAxis{2, 0, 1, y};
        s.dwellMs = dwell;
        s.speedIndex = core().panel.speedIndex;
        s.mode = core().progState.runMode;
        const AxisScales scales = axisScales(core().records);
        return buildPattern(s, [&](int a) { return patternStage(scales, a, plannedStart(core().records, a)); }).steps;
    }
    // OK: the steps go into the table in the next turn of the event loop.
    void write(QPointer<PatternDialog> d)
    {
        d->accept();
        QApplication::processEvents();
    }
    std::string refusal(QPointer<PatternDialog> d)
    {
        std::string said;
        test::onNext<QMessageBox>([&](QMessageBox* m) { said = m->text().toStdString(); });
        const auto before = core().program.steps();
        write(d);
        EXPECT_EQ(core().program.steps(), before);
        EXPECT_TRUE(d && d->isVisible()) << "a refused pattern keeps the dialog open";
        return said;
    }
};

TEST_F(PatternWindow, WritesTheCoresStepsUndoneInOneStepAndRefusesWithTheCoresMessage)
{
    QPointer<PatternDialog> d = typed(3, 2, 200);
    EXPECT_EQ(d->points()->text(), q(fill(text(TxtPatternPoints), "6", "1000000")));
    write(d);
    EXPECT_FALSE(d && d->isVisible());
    const std::vector<ProgramStep> expected = made(3, 2, 200);
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(core().program.steps(), expected);
    EXPECT_EQ(program->model()->rowCount(), 5);
    EXPECT_EQ(core().panel.totalCount, 5);
    // Appended after what is there, from where the plan has the stages then.
    d = typed(2, 1, 0);
    write(d);
    ASSERT_EQ(core().program.count(), 7u);
    EXPECT_EQ(core().program.step(5).address, 2);
    EXPECT_EQ(core().program.step(5).signedTravel, -1) << "@2 back from the serpentine's last row";
    EXPECT_EQ(core().program.step(6).signedTravel, 0.5);
    EXPECT_TRUE(program->model()->undo());
    EXPECT_TRUE(program->model()->undo());
    EXPECT_TRUE(core().program.empty());

    // The count past the bound shows as it is typed; the core refuses it.
    d = typed(1001, 1000, 0);
    EXPECT_EQ(d->points()->text(), q(fill(text(TxtPatternPoints), "1001000", "1000000")));
    EXPECT_EQ(refusal(d), fill(text(TxtPatternTooMany), "1001000", "1000000"));
    d->reject();

    // Sync2: one group per point; a dwell the run would not wait is refused.
    test::onNext<QMessageBox>([](QMessageBox*) {});  // what the mode does
    core().onCommand(Sync2Radio);
    ASSERT_EQ(core().progState.runMode, RunMode::Sync2);
    d = typed(3, 2, 200);
    EXPECT_EQ(refusal(d), text(TxtPatternSyncDwell));
    d->dwell()->setText(QStringLiteral("0"));
    write(d);
    EXPECT_EQ(core().program.steps(), made(3, 2, 0));
    EXPECT_EQ(core().program.count(), 10u);
    EXPECT_FALSE(firstBrokenGroup(core().program.steps(), RunMode::Sync2));
}

// The written rows are left selected, unless there are so many that every
// paint of the headers would ask each of them: then only the first is.
TEST_F(PatternWindow, LeavesItsRowsSelectedUpToTheLimitAndOnlyTheFirstPastIt)
{
    write(typed(3, 2, 0));
    EXPECT_EQ(program->selectedRows(), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    // 101 x 100 points, appended after those five rows.
    write(typed(101, 100, 0));
    ASSERT_EQ(core().program.count(), 5u + 1 + 10099);
    static_assert(10099 > ProgramWindow::kMaxSelectedRows);
    EXPECT_EQ(program->selectedRows(), std::vector<std::size_t>{5});
    EXPECT_EQ(program->table()->currentIndex().row(), 5);
    program->resize(program->wantedSizes().front());
    QApplication::processEvents();
    QDir().mkpath(QStringLiteral("shots"));
    program->grab().save(QStringLiteral("shots/pattern_large_selected.png"));
}

TEST_F(PatternWindow, PicturesOfTheDialogAndTheGeneratedProgramInBothLanguages)
{
    QPointer<PatternDialog> d = typed(6, 4, 200);
    write(d);
    ASSERT_EQ(core().program.count(), 23u);
    QDir().mkpath(QStringLiteral("shots"));
    for (auto [lang, name] : {std::pair{Language::Chinese, "zh"}, std::pair{Language::English, "en"}}) {
        dlg->setLanguage(lang);
        program->resize(program->wantedSizes().front());
        program->poll();
        QApplication::processEvents();
        // Both addresses drawn, @1 along its rows and @2 one row up each time.
        ASSERT_GE(program->plot().lines().size(), 2) << name;
        program->grab().save(QStringLiteral("shots/pattern_program_%1.png").arg(QLatin1String(name)));
        d = typed(6, 4, 200);
        d->adjustSize();
        QApplication::processEvents();
        d->grab().save(QStringLiteral("shots/pattern_dialog_%1.png").arg(QLatin1String(name)));
        d->reject();
    }
    dlg->setLanguage(Language::Chinese);
}

}  // namespace
}  // namespace kvt
