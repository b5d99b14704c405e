// The window's move to beside the position field, and the key pair that jogs
// the selected address: one move a press, none while a move is on the line
// or a text field is being edited. Saves build/shots/moveto_zh.png and
// moveto_en.png.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/event_loop_wait.h"
#include "app/stage_ctrl_dlg.h"

namespace kvt {
namespace {

using test::waitFor;

struct MoveToWindow : ::testing::Test {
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
        auto* ports = as<QComboBox>(PortList);
        ports->setCurrentIndex(ports->findData(QString::fromUtf8(kSimulatedBusName)));
        as<QPushButton>(ConnectButton)->click();
        dlg->core().records.ofAddress(1).stageType = StageKvtA;
        auto* list = as<QComboBox>(AddressList);
        list->setCurrentIndex(0);
        emit list->activated(0);
        ASSERT_TRUE(boxShown("控制器KVT-7310,Ver01连接成功")) << shown.join('|').toStdString();
        as<QPushButton>(ZeroButton)->click();
    }
    template <class T>
    T* as(int ctl)
    {
        return qobject_cast<T*>(dlg->view().widget(ctl));
    }
    bool boxShown(const char* text)
    {
        return waitFor([&] { return shown.contains(QString::fromUtf8(text)); }, 30000);
    }
    std::int64_t counts() { return dlg->busPort().bus().controller(1)->position(); }
    // A closed box leaves the offscreen window inactive.
    void focusOn(QWidget* w)
    {
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        w->setFocus();
    }
    void ctrl(QWidget* w, Qt::Key key, bool repeat = false)
    {
        QTest::simulateEvent(w, true, key, Qt::ControlModifier, QString(), repeat);
        QTest::simulateEvent(w, false, key, Qt::ControlModifier, QString(), repeat);
    }
};

TEST_F(MoveToWindow, TargetFieldMovesAndIsShownInBothLanguages)
{
    dlg->busPort().bus().setTimeScale(0.01);
    auto* target = as<QLineEdit>(MoveToEdit);
    auto* go = as<QPushButton>(MoveToButton);
    ASSERT_TRUE(target && go);
    EXPECT_TRUE(go->isEnabled());
    target->setText(QStringLiteral("2.5"));
    QDir().mkpath(QStringLiteral("shots"));
    for (Language lang : {Language::English, Language::Chinese}) {
        dlg->setLanguage(lang);
        EXPECT_EQ(go->text(), lang == Language::Chinese ? QStringLiteral("移动到") : QStringLiteral("Move to"));
        dlg->grab().save(lang == Language::Chinese ? QStringLiteral("shots/moveto_zh.png")
                                                   : QStringLiteral("shots/moveto_en.png"));
    }
    // Enter in the field is the button.
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    ASSERT_TRUE(boxShown("@1已移动到2.5 mm。")) << shown.join('|').toStdString();
    EXPECT_EQ(counts(), 5000);
    EXPECT_EQ(as<QLineEdit>(PositionEdit)->text(), QStringLiteral("2.5"));
    // A synchronized mode turns it off with jog.
    as<QAbstractButton>(Sync2Radio)->click();
    EXPECT_FALSE(go->isEnabled());
    EXPECT_FALSE(as<QPushButton>(JogButton)->isEnabled());
}

TEST_F(MoveToWindow, KeysJogOncePerPressAndNotWhileEditing)
{
    sim::Bus& bus = dlg->busPort().bus();
    bus.setTimeScale(0.01);
    as<QLineEdit>(TravelEdit)->setText(QStringLiteral("1"));
    auto* jog = as<QPushButton>(JogButton);
    EXPECT_TRUE(jog->toolTip().contains(QStringLiteral("Ctrl+→"))) << jog->toolTip().toStdString();
    EXPECT_TRUE(jog->toolTip().contains(QStringLiteral("Ctrl+←")));
    QWidget* list = as<QComboBox>(AddressList);

    struct Press {
        Qt::Key key;
        std::int64_t counts;  // after the move
        int direction;        // the list shows the direction it went
    };
    for (const Press& p : {Press{Qt::Key_Right, 2000, 0}, Press{Qt::Key_Left, 0, 1}, Press{Qt::Key_Left, -2000, 1}}) {
        shown.clear();
        focusOn(list);
        ctrl(list, p.key);
        ASSERT_TRUE(boxShown("方案执行完毕!")) << shown.join('|').toStdString();
        EXPECT_EQ(counts(), p.counts);
        EXPECT_EQ(as<QComboBox>(DirectionList)->currentIndex(), p.direction);
    }

    // The travel field being edited keeps its keys.
    auto* travel = as<QLineEdit>(TravelEdit);
    focusOn(travel);
    ctrl(travel, Qt::Key_Right);
    QTest::qWait(50);
    EXPECT_FALSE(dlg->core().engine.running());
    EXPECT_EQ(counts(), -2000);

    // A slow move: a second press and a held key's repeats while it is on the
    // line move nothing more.
    bus.setTimeScale(1);
    focusOn(list);
    shown.clear();
    ctrl(list, Qt::Key_Right);
    ASSERT_TRUE(waitFor([&] { return dlg->core().engine.moving(1); }));
    ctrl(list, Qt::Key_Right);
    ctrl(list, Qt::Key_Right, true);
    ctrl(list, Qt::Key_Left);
    ASSERT_TRUE(boxShown("方案执行完毕!")) << shown.join('|').toStdString();
    QTest::qWait(100);
    EXPECT_FALSE(dlg->core().engine.running());
    EXPECT_EQ(counts(), 0);
    EXPECT_EQ(shown.size(), 1);
}

}  // namespace
}  // namespace kvt
