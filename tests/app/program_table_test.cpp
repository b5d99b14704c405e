// The program table and path plot: edits through the Qt model in sequential
// and Sync2 mode (accepted and refused), undo and redo back to the exact
// steps and bytes, saving the edited program, the plot's points, the run's
// highlight and mark, and `stagectl plot` writing a picture that opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <fstream>
#include <sstream>

#include "qtio/language.h"
#include "app/program_table_model.h"
#include "app/program_window.h"
#include "app/stage_ctrl_dlg.h"
#include "plot/program_plot.h"
#include "program/program_file.h"
#include "base/timing.h"
#include "rig/make_step.h"
#include "rig/recording_port.h"
#include "rig/rig.h"

namespace kvt {
namespace {

using test::makeStep;

// Reads in binary mode so that line ends arrive unchanged for the byte comparison. A file that
// cannot be opened gives an empty string, which then fails against the text of a program that has
// steps.
std::string fileBytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Joins a table model to a rig's controller without a window. Tests load a program, edit it
// through the model, and then look at the controller's steps and at what the rig's view was told.
// The rig is declared before the model because the model is built on its controller and must be
// destroyed first.
struct ModelFixture : ::testing::Test {
    test::Rig rig;
    ProgramTableModel model{rig.ctrl};
    QTemporaryDir dir;

    void SetUp() override
    {
        rig.connect();
        rig.view.select(StageTypeList, StageKvtA);
        rig.type(ResolutionEdit, "0.001");
        // Addresses 1 to 4 get a stage with a resolution of 0.001. Higher addresses are left
        // without one, and tests use @5 and @7 for the case where no unit is known.
        for (int a = 1; a <= 4; ++a) {
            rig.ctrl.records.ofAddress(a).stageType = StageKvtA;
            rig.ctrl.records.ofAddress(a).resolution = 0.001;
        }
        pick(1);
        // The panel holds what its fields show, as after the operator's first action.
        ASSERT_TRUE(rig.ctrl.panel.readPanel());
    }
    // Sets the address in the view and in the panel, so the two agree without a panel read in
    // between. List indexes start at 0 and addresses at 1, so pick(2) selects index 1.
    void pick(int address)
    {
        rig.view.select(AddressList, address - 1);
        rig.ctrl.panel.addressIndex = address - 1;
        rig.ctrl.panel.selectedAddress = static_cast<std::uint8_t>(address);
    }
    // Replaces the program behind the model's back, so the closing sync is needed for the table to
    // follow. Set the mode first: markTrailingGroup works out from it which addresses an
    // unfinished last group already holds.
    void load(RunMode m, std::vector<ProgramStep> steps)
    {
        rig.ctrl.progState.runMode = m;
        rig.ctrl.progState.autoSequence = m == RunMode::Sequential ? 0 : 1;
        rig.ctrl.program.replace(std::move(steps));
        markTrailingGroup(rig.ctrl.program, rig.ctrl.progState);
        model.sync();
    }
    const std::vector<ProgramStep>& steps() const { return rig.ctrl.program.steps(); }
    // Goes in through setData with the edit role, the way a cell editor commits its text, and
    // passes on whether the model accepted the value.
    bool set(int row, int column, const QString& v)
    {
        return model.setData(model.index(row, column), v, Qt::EditRole);
    }
    // A refused edit shows exactly this message and changes nothing.
    void expectRefused(bool accepted, const std::string& message)
    {
        const auto before = steps();
        EXPECT_FALSE(accepted);
        EXPECT_EQ(rig.view.lastMessage(), message);
        EXPECT_EQ(steps(), before);
    }
    // Undo everything, check the start; redo everything, check the end; then
    // save through the panel's button and compare the file's bytes.
    void undoRedoAndSave(const std::vector<ProgramStep>& start, const std::vector<ProgramStep>& end)
    {
        // Counts the commands on the stack, not the steps touched, since one command can insert or
        // move several rows. This relies on nothing being undone yet, so exactly this many undos
        // lead back to the start and one more is refused.
        const int edits = model.undoStack()->count();
        for (int i = 0; i < edits; ++i) ASSERT_TRUE(model.undo());
        EXPECT_EQ(steps(), start);
        // The steps are compared as file text too, so a difference that would show in a saved
        // program is caught even if the step comparison passed over it.
        EXPECT_EQ(programFileText(steps()), programFileText(start));
        EXPECT_FALSE(model.undo());
        for (int i = 0; i < edits; ++i) ASSERT_TRUE(model.redo());
        EXPECT_EQ(steps(), end);
        EXPECT_EQ(model.rowCount(), static_cast<int>(end.size()));

        // The name handed to the save has no extension. The file is then looked for under that
        // name plus the extension of the current run mode, so saving must have added it.
        const QString path = dir.filePath(QStringLiteral("edited"));
        rig.view.answers = {true, false};
        rig.view.files = {path.toStdString()};
        rig.press(SaveButton);
        const std::string ext = fileExtension(rig.ctrl.progState.runMode);
        EXPECT_EQ(fileBytes(path + QString::fromStdString(ext)), programFileText(end));
    }
};

TEST_F(ModelFixture, SequentialEditsAcceptedRefusedUndoneRedoneAndSaved)
{
    // The arguments are address, direction, speed index, count, delay in ms and signed travel. At
    // a resolution of 0.001 the count is twice the travel in steps: 10 / 0.001 * 2 = 20000.
    const std::vector<ProgramStep> start{makeStep(1, 0, 19, 20000, 100, 10),
                                         makeStep(5, 1, 3, 4000, 0, -2),
                                         makeStep(2, 0, 10, 2000, 50, 1)};
    load(RunMode::Sequential, start);
    // The stored travel is -2, but the cell shows its size alone; the sign is told by the
    // direction column.
    EXPECT_EQ(model.data(model.index(1, ProgramTableModel::TravelColumn), Qt::DisplayRole).toString(),
              QStringLiteral("2"));  // @5 has no stage: no unit
    EXPECT_EQ(model.data(model.index(0, ProgramTableModel::SpeedColumn), Qt::DisplayRole).toString(),
              QStringLiteral("23.7mm/s"));
    EXPECT_EQ(model.data(model.index(2, ProgramTableModel::DirectionColumn), Qt::DisplayRole).toString(),
              QStringLiteral("REMOTE"));

    // Edits of one cell carry the dependent fields along. Travel 2.5 on the third row makes its
    // count 5000, and direction 0 on the second turns its travel from -2 into 2, as the expected
    // end below shows.
    ASSERT_TRUE(set(0, ProgramTableModel::SpeedColumn, QStringLiteral("7")));
    ASSERT_TRUE(set(2, ProgramTableModel::TravelColumn, QStringLiteral("2.5")));
    ASSERT_TRUE(set(1, ProgramTableModel::DirectionColumn, QStringLiteral("0")));
    // 16777215 is the largest delay accepted, the upper bound named in the refusal further down.
    ASSERT_TRUE(set(1, ProgramTableModel::DelayColumn, QStringLiteral("16777215")));
    expectRefused(set(0, ProgramTableModel::TravelColumn, QStringLiteral("abc")), "请键入一个数。");
    expectRefused(set(0, ProgramTableModel::AddressColumn, QStringLiteral("16")),
                  "“请填入一个在1和15之间的整数。”");
    expectRefused(set(0, ProgramTableModel::DelayColumn, QStringLiteral("-1")),
                  "“请填入一个在0和16777215之间的整数。”");

    rig.type(CyclesEdit, "2");
    rig.type(TravelEdit, "3");
    ASSERT_TRUE(model.insertFromPanel(1));  // two copies before the second row
    // A successful insert puts the cycles field back to 1, so the next insert does not repeat the
    // two copies by accident.
    EXPECT_EQ(rig.view.texts[CyclesEdit], "1");
    rig.type(TravelEdit, "-3");
    expectRefused(model.insertFromPanel(0), "“请填入一个在0和2147483647之间的数字。”");
    // The rows are now @1, new, new, @5, @2. Removing row 0 leaves new, new, @5, @2, and moving
    // rows 2 and 3 up one place gives new, @5, @2, new, which is the order expected below.
    ASSERT_TRUE(model.removeSteps({0}));
    ASSERT_TRUE(model.moveSteps({2, 3}, true));
    // Rows 0 and 2 have a gap between them, and a move takes a single unbroken block.
    expectRefused(model.moveSteps({0, 2}, true), "只能移动相邻的几行，请重新选择！");

    const ProgramStep inserted = makeStep(1, 0, 19, 6000, 0, 3);
    const std::vector<ProgramStep> end{inserted, makeStep(5, 0, 3, 4000, 16777215, 2),
                                       makeStep(2, 0, 10, 5000, 50, 2.5), inserted};
    EXPECT_EQ(steps(), end);
    // Four cell edits, one insert, one removal and one move. The two copies count as a single
    // command, and the refused edits add none.
    EXPECT_EQ(model.undoStack()->count(), 7);
    EXPECT_EQ(rig.view.texts[TotalEdit], "4");
    EXPECT_EQ(rig.view.texts[LogEdit], programListing(rig.ctrl.program, true));
    undoRedoAndSave(start, end);
}

TEST_F(ModelFixture, Sync2EditsKeepTheGroupsAndTheirBookkeeping)
{
    // (@1 @2) (@2 @1) and a trailing @2.
    const std::vector<ProgramStep> start{makeStep(1, 0, 19, 2000, 0, 1), makeStep(2, 0, 19, 4000, 0, 2),
                                         makeStep(2, 1, 19, 6000, 0, -3), makeStep(1, 0, 19, 8000, 0, 4),
                                         makeStep(2, 0, 19, 10000, 0, 5)};
    load(RunMode::Sync2, start);
    // The bookkeeping is indexed by address, so entry 2 stands for @2. It is 1 because the fifth
    // step opened a group that still lacks its @1.
    EXPECT_EQ(rig.ctrl.progState.syncGroupWritten[2], 1);
    // Rows count from 0 but the message counts steps from 1: row 2 is step 3, the first of the
    // second pair.
    const std::string breaks3 = "这样修改后，第3步所在的同步组不再是@1～@2各一条指令，修改未执行！";

    expectRefused(set(2, ProgramTableModel::AddressColumn, QStringLiteral("1")), breaks3);
    expectRefused(set(4, ProgramTableModel::AddressColumn, QStringLiteral("3")),
                  "二维同步只能使用地址为@1、@2的控制器！");
    // In this mode the delay cell cannot be edited at all, so there is no refusal message to
    // check.
    EXPECT_FALSE(model.flags(model.index(0, ProgramTableModel::DelayColumn)) & Qt::ItemIsEditable);
    ASSERT_TRUE(set(3, ProgramTableModel::TravelColumn, QStringLiteral("0.5")));

    pick(2);
    // Position 5 is the end of the program, where the open group already has its @2 and can take
    // just @1.
    expectRefused(model.insertFromPanel(5), "应该编写地址为 @1  的控制器指令！");
    // An @2 put in at row 2 would push the old @2 to row 3, and the second pair would become @2
    // @2.
    expectRefused(model.insertFromPanel(2), breaks3);
    rig.type(CyclesEdit, "2");
    pick(1);
    expectRefused(model.insertFromPanel(5),
                  "同步运行时，各维指令间隔排放，循环应为1。\n\n整个方案编写完成后，可循环运行，循环可>1。");
    rig.type(CyclesEdit, "1");
    ASSERT_TRUE(model.insertFromPanel(5));  // completes the trailing group
    // With six steps there are three full pairs. No group is open, so each entry is back to 0.
    EXPECT_EQ(rig.ctrl.progState.syncGroupWritten, (std::array<int, 5>{}));

    // Taking out the @1 at row 3 would pull the next @2 up beside the one at row 2. A removal has
    // to leave whole pairs before the last group.
    expectRefused(model.removeSteps({3}), breaks3);
    ASSERT_TRUE(model.moveSteps({2, 3}, true));  // a whole group past a whole group
    // Rows 4 and 5 form the last pair, so removing both leaves two whole groups and nothing open.
    ASSERT_TRUE(model.removeSteps({4, 5}));
    EXPECT_EQ(rig.ctrl.progState.syncGroupWritten, (std::array<int, 5>{}));
    // Removing one step is allowed here because it is the very last one: the pair before it stays
    // whole and the last group is simply open again.
    ASSERT_TRUE(model.removeSteps({3}));
    EXPECT_EQ(rig.ctrl.progState.syncGroupWritten, (std::array<int, 5>{0, 1, 0, 0, 0}))
        << "the trailing group holds @1 only";
    pick(2);
    ASSERT_TRUE(model.insertFromPanel(3));

    // The moved pair comes first, with the edited travel of 0.5 and its count of 1000. The first
    // group's @1 follows, completed by the @2 inserted from the panel in place of the one removed.
    const std::vector<ProgramStep> end{start[2], makeStep(1, 0, 19, 1000, 0, 0.5), start[0],
                                       makeStep(2, 0, 19, 20000, 0, 10)};
    EXPECT_EQ(steps(), end);
    undoRedoAndSave(start, end);
}

TEST_F(ModelFixture, AChangeMadeElsewhereForgetsTheHistory)
{
    load(RunMode::Sequential, {makeStep(1, 0, 19, 20000, 0, 10)});
    ASSERT_TRUE(set(0, ProgramTableModel::SpeedColumn, QStringLiteral("3")));
    EXPECT_TRUE(model.undoStack()->canUndo());
    // The button adds its step through the panel and not through the model. The next sync finds
    // steps the model did not write and drops the undo history along with refreshing the rows.
    rig.press(AddButton);
    model.sync();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.undoStack()->canUndo()) << "its positions no longer fit the steps";
}

TEST_F(ModelFixture, TheUsualKeysDeleteUndoRedoAndMove)
{
    const std::vector<ProgramStep> start{makeStep(1, 0, 19, 20000, 0, 10), makeStep(2, 1, 3, 4000, 0, -2)};
    load(RunMode::Sequential, start);
    ProgramWindow window(rig.ctrl);
    window.show();
    QApplication::setActiveWindow(&window);
    // Key events reach the shortcuts only in an active window, so the test waits for activation
    // before it sends any.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.table()->setFocus();
    window.table()->selectRow(0);
    QTest::keyClick(window.table(), Qt::Key_Delete);
    EXPECT_EQ(steps(), std::vector<ProgramStep>{start[1]});
    QTest::keyClick(window.table(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(steps(), start);
    QTest::keyClick(window.table(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(steps(), std::vector<ProgramStep>{start[1]});
    // Undoes the redone removal so that both rows are there again for the move.
    QTest::keyClick(window.table(), Qt::Key_Z, Qt::ControlModifier);
    window.table()->clearSelection();
    window.table()->selectRow(1);
    ASSERT_EQ(window.selectedRows(), std::vector<std::size_t>{1});
    QTest::keyClick(window.table(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(steps(), (std::vector<ProgramStep>{start[1], start[0]}));
    EXPECT_EQ(window.selectedRows(), std::vector<std::size_t>{0}) << "the moved row stays selected";
}

// Ctrl+Y and Ctrl+Shift+Z both redo, whatever the platform binds; in a cell's
// editor they redo its typing and leave the table's edits alone. Each
// button's tip names its keys.
TEST_F(ModelFixture, BothRedoKeysRedoAndTheButtonsNameTheirKeys)
{
    const std::vector<ProgramStep> start{makeStep(1, 0, 19, 20000, 0, 10), makeStep(2, 1, 3, 4000, 0, -2)};
    load(RunMode::Sequential, start);
    ProgramWindow window(rig.ctrl);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Each round deletes a row, undoes that, redoes it with the key under test and undoes it
    // again, so the next round starts from the same program.
    const QKeyCombination redoKeys[] = {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z};
    for (QKeyCombination redo : redoKeys) {
        window.table()->setFocus();
        window.table()->selectRow(0);
        QTest::keyClick(window.table(), Qt::Key_Delete);
        QTest::keyClick(window.table(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(steps(), start);
        QTest::keyClick(window.table(), redo.key(), redo.keyboardModifiers());
        EXPECT_EQ(steps(), std::vector<ProgramStep>{start[1]}) << QKeySequence(redo).toString().toStdString();
        QTest::keyClick(window.table(), Qt::Key_Z, Qt::ControlModifier);
    }
    // The last round ended in an undo, so the table still has a removal to redo. If a redo key
    // pressed in the cell editor got through to the table, a row would vanish and the steps check
    // in the next loop would fail.
    ASSERT_TRUE(window.model()->undoStack()->canRedo());

    for (QKeyCombination redo : redoKeys) {
        // Opening the cell puts the focus on its line edit, which is how the test gets hold of the
        // editor. It starts with the plain number 10, without the unit.
        window.table()->edit(window.model()->index(0, ProgramTableModel::TravelColumn));
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("5"));
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(editor->text(), QStringLiteral("10"));
        QTest::keyClick(editor, redo.key(), redo.keyboardModifiers());
        EXPECT_EQ(editor->text(), QStringLiteral("5")) << QKeySequence(redo).toString().toStdString();
        EXPECT_EQ(steps(), start) << "the table's edit stays undone";
        // Escape drops the typed 5 instead of committing it, so the program is unchanged for the
        // next key.
        QTest::keyClick(editor, Qt::Key_Escape);
    }

    const struct {
        const Text& button;
        std::vector<QKeySequence> keys;
    } tips[] = {{kInsertBefore, {QKeySequence(Qt::SHIFT | Qt::Key_Insert)}},
                {kDeleteRows, {QKeySequence(Qt::Key_Delete)}},
                {kUndo, {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
                {kRedo, {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}}};
    for (const auto& t : tips) {
        QPushButton* button = nullptr;
        // Buttons are found by their label in the current language, so a changed label shows up as
        // a missing button here.
        for (auto* b : window.findChildren<QPushButton*>())
            if (b->text() == QString::fromStdString(t.button.str())) button = b;
        ASSERT_NE(button, nullptr) << t.button.str();
        // The tip is compared with the platform's own spelling of the key, so the check does not
        // depend on how a system writes its modifiers.
        for (const QKeySequence& k : t.keys)
            EXPECT_TRUE(button->toolTip().contains(k.toString(QKeySequence::NativeText)))
                << button->toolTip().toStdString();
    }
}

TEST(ProgramPlotTest, EachAddressHasALineThroughItsMovesOnTheEstimatedTime)
{
    const std::vector<ProgramStep> steps{makeStep(1, 0, 19, 20001, 100, 10),
                                         makeStep(2, 1, 3, 4001, 0, -2)};
    // Scales are indexed by address, so entry 0 stays unused. Two different units are given so
    // that the plot needs two value axes.
    AxisScales scales{};
    scales[1].unit = "mm";
    scales[2].unit = "deg";
    const RunEstimate e = estimateRun(steps, RunMode::Sequential, 1);
    ProgramPlot plot;
    plot.show(programPath(steps, e, scales));

    // A step sends its direction, speed and count (three exchanges), then its
    // start frame; the move runs at the rate of its speed index; its end
    // comes back, then the delay.
    const double us = 1e-6;
    const std::int64_t settings = 3 * exchangeUs() + lineTimeUs(kFrameBytes);
    const std::int64_t start0 = settings, end0 = start0 + moveTimeUs(20001, 19);
    // The 100000 is the first step's delay of 100 ms in microseconds. It counts from the arrival
    // of the reply, not from the end of the move.
    const std::int64_t done0 = end0 + lineTimeUs(kReplyBytes) + 100000;
    // In sequential mode the second step's settings are sent only once the first step is done,
    // delay included.
    const std::int64_t start1 = done0 + settings, end1 = start1 + moveTimeUs(4001, 3);
    const std::int64_t total = end1 + lineTimeUs(kReplyBytes);
    ASSERT_EQ(e.totalUs, total);

    ASSERT_EQ(plot.lines().size(), 2);
    // Each line has four points: the origin, the start of the move at the old position, its end at
    // the new one, and the end of the run. The second and the last keep the line level while the
    // address waits.
    const QList<QPointF> one{{0, 0}, {start0 * us, 0}, {end0 * us, 10}, {total * us, 10}};
    const QList<QPointF> two{{0, 0}, {start1 * us, 0}, {end1 * us, -2}, {total * us, -2}};
    EXPECT_EQ(plot.lines()[0]->points(), one);
    EXPECT_EQ(plot.lines()[1]->points(), two);
    EXPECT_EQ(plot.lines()[0]->name(), QStringLiteral("@1 (mm)"));
    EXPECT_EQ(plot.lines()[1]->name(), QStringLiteral("@2 (deg)"));
    // One value axis per unit, and the time axis.
    EXPECT_EQ(plot.chart()->axes(Qt::Vertical).size(), 2);
    EXPECT_EQ(plot.chart()->axes(Qt::Horizontal).size(), 1);

    // The mark sits on each line at the time asked.
    const double mid = (start0 + end0) / 2 * us;
    // Halfway through the first move of 10 the mark stands at 5, while @2 has not started and
    // stays at 0.
    plot.markAt(mid);
    ASSERT_EQ(plot.marks()[0]->count(), 1);
    EXPECT_NEAR(plot.marks()[0]->at(0).y(), 5, 1e-6);
    EXPECT_EQ(plot.marks()[1]->at(0).y(), 0);
    // Without a time the marks are taken off the lines altogether, not parked at zero.
    plot.markAt(std::nullopt);
    EXPECT_EQ(plot.marks()[0]->count(), 0);
}

// A 3-axis Sync3 program in the window: screenshots of the table and the
// plot (to KVT_SCREENSHOT_DIR when set), the run's step highlighted and
// marked, and no edit while it runs.
TEST_F(ModelFixture, Sync3WindowShowsTheRunAndRefusesEditsMeanwhile)
{
    // @3 gets another kind of stage with its own resolution, and its travel is shown in degrees.
    rig.ctrl.records.ofAddress(3).stageType = StageKvtF1;
    rig.ctrl.records.ofAddress(3).resolution = 0.0009;
    std::vector<ProgramStep> steps;
    // One row per group and one column per address, so the loops below append the steps as @1, @2,
    // @3 four times, twelve in all.
    const double travel[4][3] = {{10, -5, 30}, {-4, 12, -20}, {6, 3, 45}, {0, -8, -30}};
    for (const auto& g : travel)
        for (int a = 1; a <= 3; ++a) {
            const double t = g[a - 1];
            const double res = a == 3 ? 0.0009 : 0.001;
            // The count is twice the travel over the resolution, cut to a whole number, plus one.
            // For @3 and -20 that is 40 / 0.0009 = 44444.4, so 44445; the sign goes into the
            // direction.
            steps.push_back(makeStep(a, t < 0, a == 2 ? 15 : 19,
                                     static_cast<std::uint32_t>(2 * std::fabs(t) / res) + 1, 0, t));
        }
    load(RunMode::Sync3, steps);
    ProgramWindow window(rig.ctrl);
    window.resize(1300, 560);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.model()->rowCount(), 12);
    EXPECT_EQ(window.plot().lines().size(), 3);
    // Row 5 is the third step of the second group, @3 with -20, shown without its sign.
    EXPECT_EQ(window.model()->data(window.model()->index(5, ProgramTableModel::TravelColumn),
                                   Qt::DisplayRole).toString(),
              QStringLiteral("20 deg"));

    const QByteArray shots = qgetenv("KVT_SCREENSHOT_DIR");
    // Pictures are taken only when the directory is set; the checks of the run below do not depend
    // on it.
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        window.table()->selectRow(4);
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QString::fromLocal8Bit(shots) + "/program_window.png"));
        EXPECT_TRUE(window.table()->grab().save(QString::fromLocal8Bit(shots) + "/program_table.png"));
        EXPECT_TRUE(window.savePlot(QString::fromLocal8Bit(shots) + "/program_plot.png", nullptr));
    }

    rig.view.select(AddressList, 0);
    rig.press(RunButton);
    ASSERT_TRUE(rig.ctrl.engine.running());
    // The window learns about the run when it is polled, so the highlight and the marks can be
    // checked only after this call.
    window.poll();
    ASSERT_EQ(window.model()->runStep(), 0u);
    for (int row : {0, 1, 2})
        EXPECT_TRUE(window.model()->data(window.model()->index(row, 1), Qt::BackgroundRole).isValid())
            << "the group under way, row " << row;
    // Row 3 belongs to the second group, which is not under way yet.
    EXPECT_FALSE(window.model()->data(window.model()->index(3, 1), Qt::BackgroundRole).isValid());
    for (QScatterSeries* m : window.plot().marks()) EXPECT_EQ(m->count(), 1);
    EXPECT_FALSE(window.model()->flags(window.model()->index(0, 2)) & Qt::ItemIsEditable);
    // Cleared so that the message checked next can come only from the refused deletion.
    rig.view.messages.clear();
    window.table()->selectRow(0);
    window.deleteSelected();
    EXPECT_EQ(rig.view.lastMessage(), "方案正在运行，运行结束后才能修改方案！");
    EXPECT_EQ(rig.ctrl.program.count(), 12u);
    if (!shots.isEmpty()) {
        window.table()->clearSelection();
        QTest::qWait(600);  // the mark moves on along the first group's moves
        window.poll();
        EXPECT_TRUE(window.grab().save(QString::fromLocal8Bit(shots) + "/program_window_running.png"));
    }
}

// The vertical axes' titles as the chart laid them out: one that does not fit
// is cut, down to "..." at worst.
QStringList drawnVerticalTitles(QGraphicsScene* scene)
{
    QStringList titles;
    for (QGraphicsItem* i : scene->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(i); t && t->isVisible() && t->rotation() != 0)
            titles << t->toPlainText();
    // The scene lists its items in an order unrelated to the axes, so both title lists are sorted
    // before they are compared.
    titles.sort();
    return titles;
}

// The texts of an SVG picture run together: a title may be written in pieces.
QString textOfSvg(const QString& path)
{
    QFile file(path);
    // A picture that cannot be read gives an empty text, in which no title is found, so the
    // caller's check fails.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).remove(QRegularExpression(QStringLiteral("<[^>]*>|\\n")));
}

// The titles as they were set on the axes, uncut, to hold against what was drawn.
QStringList verticalTitles(const QChart* chart)
{
    QStringList titles;
    for (QAbstractAxis* a : chart->axes(Qt::Vertical)) titles << a->titleText();
    titles.sort();
    return titles;
}

// Each position axis's title reads whole in both languages, in the window at
// its default size and in the picture it saves. One-digit tick labels leave
// a title the least room.
TEST_F(ModelFixture, PositionAxisTitlesReadInFullInBothLanguages)
{
    rig.ctrl.records.ofAddress(3).stageType = StageKvtF1;
    rig.ctrl.records.ofAddress(3).resolution = 0.0009;
    // Each step falls on a unit of its own within its program, so the number of axes equals the
    // number of steps: one, two and one.
    const std::vector<ProgramStep> programs[] = {
        {makeStep(1, 0, 19, 5001, 0, 5)},
        {makeStep(1, 0, 19, 5001, 0, 5), makeStep(3, 0, 19, 5556, 0, 5)},
        {makeStep(7, 0, 19, 5001, 0, 5)}};  // no stage: no unit
    ProgramWindow window(rig.ctrl);
    window.show();
    struct Chinese {
        // Restores the language from a destructor because a failed ASSERT leaves the test early,
        // and later tests compare Chinese texts.
        ~Chinese() { useLanguage(Language::Chinese); }
    } atTheEnd;
    for (Language l : {Language::Chinese, Language::English}) {
        useLanguage(l);
        // useLanguage changes the texts that are looked up, but the open window renews its own on
        // a LanguageChange event, which is therefore sent by hand.
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(&window, &change);
        for (const auto& steps : programs) {
            load(RunMode::Sequential, steps);
            window.poll();
            // The plot is drawn in a turn of its own, and laid out in the next.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const QStringList titles = verticalTitles(window.plot().chart());
            ASSERT_EQ(titles.size(), static_cast<int>(steps.size()));
            // A title cut for lack of room is drawn with a shorter text than the axis holds, so
            // equality means that none was cut.
            EXPECT_EQ(drawnVerticalTitles(window.chartView()->scene()), titles);

            const QString svg = dir.filePath(QStringLiteral("plot.svg"));
            ASSERT_TRUE(window.savePlot(svg, nullptr));
            const QString drawn = textOfSvg(svg);
            for (const QString& t : titles) EXPECT_TRUE(drawn.contains(t)) << t.toStdString();
        }
    }
}

TEST(StagectlPlot, WritesAnSvgAndAPngOfTheAskedSize)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.sc2"));
    // writeProgramFile returns something true on failure, hence the ASSERT_FALSE for a file that
    // was written.
    ASSERT_FALSE(writeProgramFile(file.toStdString(), {makeStep(1, 0, 19, 20001, 0, 10),
                                                       makeStep(2, 1, 19, 8001, 0, -4)}));
    // Runs the built program as a separate process and returns its exit code. Each call starts
    // afresh, so the language and the profile have to be passed again every time.
    auto stagectl = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(STAGECTL_PATH), args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    };
    const QString svg = dir.filePath(QStringLiteral("p.svg"));
    const QString png = dir.filePath(QStringLiteral("p.png"));
    ASSERT_EQ(stagectl({"plot", file, "--out", svg, "--size", "640x400"}), 0);
    ASSERT_EQ(stagectl({"plot", file, "--cycles", "3", "--out", png, "--size", "500x300"}), 0);

    QSvgRenderer r(svg);
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(r.viewBox(), QRect(0, 0, 640, 400));
    QFile svgText(svg);
    ASSERT_TRUE(svgText.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svgText.readAll().contains("<title>各地址位置（相对运行开始）随预计时间的变化</title>"));
    // --lang en: the picture's texts in English.
    ASSERT_EQ(stagectl({"--lang", "en", "plot", file, "--out", svg}), 0);
    QFile english(svg);
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    EXPECT_TRUE(english.readAll().contains("against the estimated time</title>"));
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(500, 300));
    // Scans the middle row of the picture and counts pixels darker than 200 of 255. A blank light
    // picture has none, while the axes and plotted lines crossing that row give some.
    int dark = 0;
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, image.height() / 2)) < 200) ++dark;
    EXPECT_GT(dark, 2) << "lines and axes are drawn";

    // An axis of one-digit ticks keeps its whole title in either language.
    const QString five = dir.filePath(QStringLiteral("five.sc1"));
    ASSERT_FALSE(writeProgramFile(five.toStdString(), {makeStep(1, 0, 19, 5001, 0, 5)}));
    // Nothing is written to this profile, so no stage is known for @1 and the title says that the
    // unit is unknown.
    const QString profile = dir.filePath(QStringLiteral("StageCtrl.ini"));
    for (const auto& [lang, title] : {std::pair{"zh", "位置 (单位未定)"}, std::pair{"en", "Position (unit unknown)"}}) {
        ASSERT_EQ(stagectl({"--lang", lang, "--profile", profile, "plot", five, "--out", svg}), 0);
        EXPECT_TRUE(textOfSvg(svg).contains(QString::fromUtf8(title))) << lang;
    }

    // A name without .svg or .png, and an odd count for Sync2.
    EXPECT_EQ(stagectl({"plot", file, "--out", dir.filePath("p.jpg")}), 2);
    const QString odd = dir.filePath(QStringLiteral("odd.sc2"));
    ASSERT_FALSE(writeProgramFile(odd.toStdString(), {makeStep(1, 0, 19, 21, 0, 0.01)}));
    EXPECT_EQ(stagectl({"plot", odd, "--out", svg}), 1);
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// 方案表… in the main window opens the one program window, over its core.
TEST(ProgramWindowButton, OpensTheWindowOverTheWindowsCore)
{
    QTemporaryDir dir;
    // Declared before the dialog, which holds a pointer to it, so that it is destroyed after the
    // dialog.
    test::RecordingPort port;
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
    o.port = &port;
    CStageCtrlDlg dlg(o);
    dlg.show();
    QPushButton* button = nullptr;
    for (auto* b : dlg.findChildren<QPushButton*>())
        if (b->text() == QString::fromStdString(kTableButton.str())) button = b;
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_LE(button->geometry().bottom(), dlg.height());
    button->click();
    auto* window = dlg.findChild<ProgramWindow*>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // The step goes straight into the core, so the table shows it only if the window works on the
    // same program and not on a copy.
    dlg.core().program.append(makeStep(1, 0, 19, 20000, 0, 10));
    window->poll();
    EXPECT_EQ(window->model()->rowCount(), 1);
    // A second click must bring back the window already there; the dialog still has one such
    // child.
    button->click();
    EXPECT_EQ(dlg.findChildren<ProgramWindow*>().size(), 1);

    // The language switch reaches the window's buttons, headers and plot.
    dlg.setLanguage(Language::English);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->model()->headerData(ProgramTableModel::StartColumn, Qt::Horizontal, Qt::DisplayRole)
                  .toString(),
              QStringLiteral("Estimated start"));
    EXPECT_EQ(button->text(), QStringLiteral("Program table…"));
    bool found = false;
    for (auto* b : window->findChildren<QPushButton*>()) found |= b->text() == QStringLiteral("Insert before");
    EXPECT_TRUE(found);
    window->poll();
    // The chart keeps its title as HTML, so it is turned into plain text and its white space is
    // collapsed before the comparison.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(window->plot().chart()->title()).toPlainText().simplified(),
              QStringLiteral("Position of each address (from the run's start) against the estimated time"));
    // The language is shared by the whole process and has to be put back for the tests that
    // follow.
    dlg.setLanguage(Language::Chinese);

    const QByteArray shots = qgetenv("KVT_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(dlg.grab().save(QString::fromLocal8Bit(shots) + "/main_window.png"));
    }
}

}  // namespace
}  // namespace kvt
