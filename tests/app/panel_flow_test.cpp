// The main window on the simulated bus, offscreen: connect, scan, select a
// controller, choose its stage and jog it, as an operator would.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "app/clipping.h"
#include "app/run_status_view.h"
#include "app/stage_ctrl_dlg.h"

namespace kvt {
namespace {

bool waitFor(const std::function<bool()>& done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

struct PanelFlow : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<CStageCtrlDlg> dlg;
    QStringList shown;  // every box, closed as soon as it opens
    QTimer closer;

    void SetUp() override
    {
        CStageCtrlDlg::Options o;
        o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
        dlg = std::make_unique<CStageCtrlDlg>(o);
        dlg->show();
        QObject::connect(&closer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    shown << box->text();
                    box->accept();
                }
        });
        closer.start(10);
    }
    template <class T>
    T* as(int ctl)
    {
        return qobject_cast<T*>(dlg->view().widget(ctl));
    }
    void choose(int ctl, int index)
    {
        auto* list = as<QComboBox>(ctl);
        list->setCurrentIndex(index);
        emit list->activated(index);
    }
    bool boxShown(const char* text)
    {
        return waitFor([&] { return shown.contains(QString::fromUtf8(text)); });
    }
};

TEST_F(PanelFlow, ConnectScanSelectAndJogTenMillimetres)
{
    sim::Bus& bus = dlg->busPort().bus();
    bus.setTimeScale(0.01);  // moves a hundred times faster; the line keeps its pace

    auto* ports = as<QComboBox>(PortList);
    ports->setCurrentIndex(ports->findData(QString::fromUtf8(kSimulatedBusName)));
    as<QPushButton>(ConnectButton)->click();
    ASSERT_TRUE(dlg->core().link.linkOpen);

    as<QPushButton>(ScanButton)->click();
    EXPECT_FALSE(as<QPushButton>(JogButton)->isEnabled());
    ASSERT_TRUE(boxShown("扫描完毕！探测到的控制器地址为：@1;@2;@3;@4;@5;"))
        << shown.join('|').toStdString();
    EXPECT_TRUE(as<QPushButton>(JogButton)->isEnabled());

    choose(AddressList, 0);
    ASSERT_TRUE(boxShown("控制器KVT-7310,Ver01连接成功")) << shown.join('|').toStdString();
    choose(StageTypeList, StageKvtA);
    ASSERT_TRUE(boxShown("KVT-ASeries平移台的分辨率是:0.0010000000(mm)"));

    const std::int64_t before = bus.controller(1)->position();
    as<QLineEdit>(TravelEdit)->setText(QStringLiteral("10"));
    as<QPushButton>(JogButton)->click();
    ASSERT_TRUE(boxShown("方案执行完毕!")) << shown.join('|').toStdString();
    EXPECT_EQ(bus.controller(1)->position() - before, 20000);
    EXPECT_EQ(as<QLineEdit>(PositionEdit)->text(), QStringLiteral("10"));
}

// Stop from the keyboard while a jog runs, wherever the focus is: it is heard
// at once. The window during the run and while it stops is saved for a look
// (build/shots/running.png, stopping_zh.png, stopping_en.png).
TEST_F(PanelFlow, EscapeStopsAJogAfterItsMove)
{
    sim::Bus& bus = dlg->busPort().bus();
    bus.setTimeScale(0.5);
    auto* ports = as<QComboBox>(PortList);
    ports->setCurrentIndex(ports->findData(QString::fromUtf8(kSimulatedBusName)));
    as<QPushButton>(ConnectButton)->click();
    dlg->core().records.ofAddress(1).stageType = StageKvtA;
    choose(AddressList, 0);
    ASSERT_TRUE(boxShown("控制器KVT-7310,Ver01连接成功")) << shown.join('|').toStdString();
    auto* stop = as<QPushButton>(StopButton);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(stop->toolTip().contains(QStringLiteral("Esc")));

    for (auto [ctl, typed] : {std::pair{TravelEdit, "5"}, std::pair{CyclesEdit, "3"}}) {
        as<QLineEdit>(ctl)->selectAll();
        QTest::keyClicks(as<QLineEdit>(ctl), QString::fromLatin1(typed));
    }
    as<QPushButton>(JogButton)->click();
    // The first start is on the line: its move is let finish.
    ASSERT_TRUE(waitFor([&] { return dlg->core().log.text().find("#01 G") != std::string::npos; }));
    dlg->setFocus();
    QDir().mkpath(QStringLiteral("shots"));
    dlg->grab().save(QStringLiteral("shots/running.png"));

    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    as<QLineEdit>(TravelEdit)->setFocus();  // any control: the key is the window's
    QTest::keyClick(as<QLineEdit>(TravelEdit), Qt::Key_Escape);
    EXPECT_TRUE(dlg->core().engine.stopping());
    EXPECT_FALSE(stop->isEnabled());
    RunStatusView& status = dlg->statusView();
    auto* line = status.statusBar()->findChild<QLabel*>(QStringLiteral("statusText"));
    ASSERT_NE(line, nullptr);
    struct Said {
        Language lang;
        const char* status;
        const char* beside;  // the counters
    };
    for (const Said& said : {Said{Language::Chinese, "正在停止：等待@1当前移动结束（约0:00:0", "正在停止，@1还需约0:00:0"},
                             Said{Language::English, "stopping: waiting for the current move of @1 to end (about 0:00:0",
                                  "stopping, @1 about 0:00:0"}}) {
        const Language lang = said.lang;
        dlg->setLanguage(lang);
        status.refresh();
        EXPECT_TRUE(line->text().contains(QString::fromUtf8(said.status))) << line->text().toStdString();
        EXPECT_TRUE(status.timeLabel()->text().startsWith(QString::fromUtf8(said.beside)))
            << status.timeLabel()->text().toStdString();
        QString what;
        EXPECT_FALSE(test::clipped(status.timeLabel(), &what)) << what.toStdString();
        dlg->grab().save(lang == Language::Chinese ? QStringLiteral("shots/stopping_zh.png")
                                                   : QStringLiteral("shots/stopping_en.png"));
    }
    dlg->setLanguage(Language::Chinese);
    ASSERT_TRUE(boxShown("运行已停止：已完成1步，共3步。")) << shown.join('|').toStdString();
    EXPECT_EQ(bus.controller(1)->position(), 10000);  // the one move of 5 mm
    EXPECT_FALSE(stop->isEnabled());
}

// A three-step program over @1 and @2 in the wide window: the progress bar,
// the times, the positions table with the moving address (every column of it
// whole) and the status line, in both languages (build/shots/run_wide_zh.png, run_wide_en.png,
// run_narrow_en.png).
TEST_F(PanelFlow, ARunShowsProgressPositionsAndTheLinkInBothLanguages)
{
    sim::Bus& bus = dlg->busPort().bus();
    bus.setTimeScale(0.3);
    auto* ports = as<QComboBox>(PortList);
    ports->setCurrentIndex(ports->findData(QString::fromUtf8(kSimulatedBusName)));
    as<QPushButton>(ConnectButton)->click();
    for (int a : {1, 2}) {
        dlg->core().records.ofAddress(a).stageType = StageKvtA;
        choose(AddressList, a - 1);
        ASSERT_TRUE(waitFor([&] { return shown.size() == a; })) << shown.join('|').toStdString();
        as<QLineEdit>(TravelEdit)->setText(QStringLiteral("4"));
        as<QPushButton>(AddButton)->click();
    }
    as<QPushButton>(AddButton)->click();  // @2 once more
    RunStatusView& status = dlg->statusView();
    status.refresh();
    EXPECT_TRUE(status.timeLabel()->text().startsWith(QStringLiteral("预计 0:00:")))
        << status.timeLabel()->text().toStdString();
    dlg->view().widget(WidthLabel)->setFocus();
    dlg->core().onCommand(WidthLabel);  // the wide window

    as<QPushButton>(RunButton)->click();
    ASSERT_TRUE(waitFor([&] { return dlg->core().engine.moving(2); }));
    status.refresh();
    EXPECT_EQ(status.progressBar()->maximum(), 3);
    EXPECT_EQ(status.progressBar()->value(), 1);
    EXPECT_TRUE(status.timeLabel()->text().contains(QStringLiteral("剩余")));
    auto* line = status.statusBar()->findChild<QLabel*>(QStringLiteral("statusText"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text().section(QStringLiteral(" · "), 0, 1),
              QStringLiteral("模拟总线 已打开 · 运行第2步，共3步"));
    QAbstractItemModel* rows = status.positions()->model();
    // Below the addresses, @1's move was timed: the speed list's figure beside
    // what it went at (a third of the time here).
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_TRUE(rows->index(2, 0).data().toString().startsWith(QStringLiteral("@1 速度 2.13 mm/s，实测 3.")))
        << rows->index(2, 0).data().toString().toStdString();
    // Summed since start-up, without a stage reset: marked as unknown.
    EXPECT_EQ(rows->index(0, 1).data().toString(), QStringLiteral("? 4 mm"));
    EXPECT_EQ(rows->index(0, 3).data().toString(), QString());
    EXPECT_EQ(rows->index(1, 1).data().toString(), QStringLiteral("? 0 mm"));
    EXPECT_EQ(rows->index(1, 3).data().toString(), QStringLiteral("运动中"));
    // Every column of the positions, its header and each cell, whole in the
    // view; no scrolling needed to reach one.
    auto positionsWhole = [&] {
        QApplication::processEvents();
        QString what;
        for (QWidget* w : std::initializer_list<QWidget*>{status.positions(), status.positions()->horizontalHeader()})
            EXPECT_FALSE(test::clipped(w, &what)) << what.toStdString();
        EXPECT_FALSE(status.positions()->horizontalScrollBar()->isVisible());
    };
    positionsWhole();
    QDir().mkpath(QStringLiteral("shots"));
    dlg->grab().save(QStringLiteral("shots/run_wide_zh.png"));

    dlg->setLanguage(Language::English);
    status.refresh();
    EXPECT_EQ(rows->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Position"));
    EXPECT_EQ(rows->index(1, 3).data().toString(), QStringLiteral("moving"));
    EXPECT_TRUE(rows->index(2, 0).data().toString().startsWith(QStringLiteral("@1 speed 2.13 mm/s, measured 3.")));
    positionsWhole();
    EXPECT_TRUE(line->text().contains(QStringLiteral("running step")));
    // The longer English words get the room they need: no label is cut.
    for (QLabel* l : dlg->findChildren<QLabel*>())
        if (l->isVisible() && !l->text().isEmpty() && l->wordWrap() == false)
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    dlg->grab().save(QStringLiteral("shots/run_wide_en.png"));
    dlg->core().onCommand(WidthLabel);
    dlg->grab().save(QStringLiteral("shots/run_narrow_en.png"));
    dlg->setLanguage(Language::Chinese);

    as<QPushButton>(StopButton)->click();
    ASSERT_TRUE(boxShown("运行已停止：已完成2步，共3步。")) << shown.join('|').toStdString();
    status.refresh();
    EXPECT_FALSE(status.progressBar()->isEnabled());
    EXPECT_EQ(rows->index(1, 1).data().toString(), QStringLiteral("? 4 mm"));
    EXPECT_EQ(rows->index(1, 3).data().toString(), QString());
}

}  // namespace
}  // namespace kvt
