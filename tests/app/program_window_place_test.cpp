// Where the program window opens: beside the panel within the screen's free
// area, where it was left the time before, and the boxes of its edits over it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QTableView>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "qtio/language.h"
#include "app/modal_watch.h"
#include "app/program_table_model.h"
#include "app/program_window.h"
#include "app/stage_ctrl_dlg.h"
#include "app/window_place.h"
#include "rig/make_step.h"
#include "rig/recording_port.h"

namespace kvt {
namespace {

TEST(BesidePanel, RightElseLeftElseTheWiderRoomAndNeverOffTheScreen)
{
    const QRect screen(0, 0, 1280, 1000);
    const QList<QSize> wanted{QSize(1180, 620), QSize(620, 900)};
    const QSize minimum(340, 400);
    const struct {
        const char* what;
        QRect available;
        QRect panel;
        QRect expected;
    } cases[] = {
        {"wide screen: side by side to the right", QRect(0, 0, 2560, 1440), QRect(100, 200, 514, 526),
         QRect(622, 200, 1180, 620)},
        {"panel at the left edge: the tall one to its right", screen, QRect(0, 100, 514, 526),
         QRect(522, 100, 620, 900)},
        {"panel at the right edge: the tall one to its left", screen, QRect(766, 100, 514, 526),
         QRect(138, 100, 620, 900)},
        {"panel centred: as narrow as the right's room, moved up to fit",
         screen, QRect(375, 237, 514, 526), QRect(897, 100, 383, 900)},
        {"a dock on the left: the room is counted from it", QRect(70, 0, 1210, 1000),
         QRect(440, 237, 514, 526), QRect(70, 100, 362, 900)},
        {"too little room anywhere: the minimum, over the panel by what lacks",
         QRect(0, 0, 800, 800), QRect(143, 137, 514, 526), QRect(460, 0, 340, 800)},
    };
    for (const auto& c : cases) {
        const QRect r = besidePanel(c.panel, c.available, wanted, minimum);
        EXPECT_EQ(r, c.expected) << c.what;
        EXPECT_TRUE(c.available.contains(r)) << c.what;
    }
}

TEST(KeptWithin, ARememberedFrameIsCutAndMovedOntoTheScreen)
{
    const QRect screen(0, 0, 1280, 1000);
    const QSize minimum(340, 400);
    EXPECT_EQ(keptWithin(QRect(100, 50, 700, 800), screen, minimum), QRect(100, 50, 700, 800));
    EXPECT_EQ(keptWithin(QRect(2000, 900, 700, 800), screen, minimum), QRect(580, 200, 700, 800));
    EXPECT_EQ(keptWithin(QRect(-50, -30, 1500, 1200), screen, minimum), screen);
    EXPECT_EQ(keptWithin(QRect(10, 10, 100, 100), screen, minimum), QRect(10, 10, 340, 400));
}

struct PanelWithTable : ::testing::Test {
    QTemporaryDir dir;
    test::RecordingPort port;
    std::unique_ptr<CStageCtrlDlg> dlg;

    void open()
    {
        CStageCtrlDlg::Options o;
        o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
        o.port = &port;
        dlg = std::make_unique<CStageCtrlDlg>(o);
        dlg->show();
    }
    QRect available() const { return dlg->screen()->availableGeometry(); }
};

// The window opens within the screen's free area, and the next start of the
// panel opens it where it was left, brought back onto the screen.
TEST_F(PanelWithTable, OpensWithinTheScreenAndWhereItWasLeft)
{
    open();
    ProgramWindow* window = dlg->openProgramWindow();
    EXPECT_TRUE(available().contains(window->frameGeometry()))
        << available().width() << "x" << available().height();
    EXPECT_GE(window->width(), window->minimumWidth());

    const QRect left(available().left() + 30, available().top() + 40, 420, 500);
    window->setGeometry(left);
    dlg.reset();
    open();
    window = dlg->openProgramWindow();
    EXPECT_EQ(window->geometry(), left);

    // Left partly off the screen: back on it, at the same size.
    window->close();
    window->move(available().right() - 100, available().top() + 40);
    dlg.reset();
    open();
    window = dlg->openProgramWindow();
    EXPECT_TRUE(available().contains(window->frameGeometry()));
    EXPECT_EQ(window->size(), left.size());
}

// The texts the chart shows, each on one line.
QStringList chartTexts(QGraphicsScene* scene)
{
    QStringList texts;
    for (QGraphicsItem* i : scene->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(i); t && t->isVisible())
            texts << t->toPlainText().simplified();
    return texts;
}

// Narrowed to its least, the window puts the plot under the table, and the
// plot's title breaks into lines instead of being cut, in either language.
TEST_F(PanelWithTable, NarrowThePlotGoesUnderTheTableWithItsTitleWhole)
{
    open();
    ProgramWindow* window = dlg->openProgramWindow();
    for (Language l : {Language::English, Language::Chinese}) {
        dlg->setLanguage(l);
        QCoreApplication::processEvents();
        window->resize(window->minimumSize());
        QCoreApplication::processEvents();
        const QRect table(window->table()->mapTo(window, QPoint()), window->table()->size());
        const QRect plot(window->chartView()->mapTo(window, QPoint()), window->chartView()->size());
        EXPECT_GT(plot.top(), table.bottom());
        EXPECT_TRUE(window->rect().contains(plot));
        EXPECT_TRUE(chartTexts(window->chartView()->scene()).contains(QString::fromStdString(kPlotTitle.str())))
            << chartTexts(window->chartView()->scene()).join(QLatin1Char('|')).toStdString();
    }
}

// A refused edit in the table says so in a box over the table; the panel's
// own boxes stay the panel's.
TEST_F(PanelWithTable, ABoxOfTheTableBelongsToIt)
{
    open();
    dlg->core().program.append(test::makeStep(1, 0, 19, 20000, 0, 10));
    ProgramWindow* window = dlg->openProgramWindow();
    window->poll();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget* owner = nullptr;
    test::onNext<QMessageBox>([&](QMessageBox* b) { owner = b->parentWidget(); });
    EXPECT_FALSE(window->model()->setData(window->model()->index(0, ProgramTableModel::TravelColumn),
                                          QStringLiteral("abc"), Qt::EditRole));
    EXPECT_EQ(owner, window);

    QApplication::setActiveWindow(dlg.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    owner = nullptr;
    test::onNext<QMessageBox>([&](QMessageBox* b) { owner = b->parentWidget(); });
    dlg->core().onCommand(ConnectButton);
    EXPECT_EQ(owner, dlg.get());
}

}  // namespace
}  // namespace kvt
