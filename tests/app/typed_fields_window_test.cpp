// The operator's fields in the window: what was typed stays through the
// dialogs, the run-mode radios, a refused limit and a served client's
// command, and the next jog moves it, frame for frame.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "../cli/serve_client.h"
#include "app/event_loop_wait.h"
#include "app/param_set_dlg.h"
#include "app/modal_watch.h"
#include "app/stage_ctrl_dlg.h"
#include "base/texts.h"

namespace kvt {
namespace {

using test::waitFor;

std::string hex(const sim::Bytes& b)
{
    std::string s;
    char two[4];
    for (std::uint8_t v : b) {
        std::snprintf(two, sizeof two, "%s%02X", s.empty() ? "" : " ", v);
        s += two;
    }
    return s;
}

// @1 on the window's simulated bus, read and shown as a translation stage at
// 0.001 mm; every box is closed with OK as soon as it opens.
struct TypedFields : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<CStageCtrlDlg> dlg;
    QStringList shown;
    QTimer closer;
    std::vector<std::string> frames;  // what reached the bus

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
        sim::Bus& bus = dlg->busPort().bus();
        bus.setTimeScale(0.01);
        bus.onFrame = [this](const sim::Bytes& f) { frames.push_back(hex(f)); };
        auto* ports = as<QComboBox>(PortList);
        ports->setCurrentIndex(ports->findData(QString::fromUtf8(kSimulatedBusName)));
        as<QPushButton>(ConnectButton)->click();
        dlg->core().records.ofAddress(1).stageType = StageKvtA;
        choose(AddressList, 0);
        ASSERT_TRUE(boxShown("控制器KVT-7310,Ver01连接成功")) << shown.join('|').toStdString();
    }
    void TearDown() override { dlg->busPort().bus().onFrame = nullptr; }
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
        return waitFor([&] { return shown.contains(QString::fromUtf8(text)); }, 30000);
    }
    // As the operator types: into the field, then Tab to the next.
    void typeInto(int ctl, const char* text)
    {
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        auto* e = as<QLineEdit>(ctl);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, QString::fromLatin1(text));
        QTest::keyClick(e, Qt::Key_Tab);
    }
    QString text(int ctl) { return as<QLineEdit>(ctl)->text(); }
    // A dialog opened by its button and closed without OK.
    template <class Dialog>
    void openAndClose(int button)
    {
        bool opened = false;
        test::onNextWindow([&](QWidget* w) {
            auto* d = dynamic_cast<Dialog*>(w);
            if (!d) return false;
            opened = true;
            d->close();
            return true;
        });
        as<QPushButton>(button)->click();
        EXPECT_TRUE(opened) << button;
    }
    // The frames of a jog started by `start`, to its box.
    std::vector<std::string> jogBy(const std::function<void()>& start)
    {
        shown.clear();
        frames.clear();
        start();
        EXPECT_TRUE(boxShown("方案执行完毕!")) << shown.join('|').toStdString();
        return frames;
    }
};

// D (direction), S (speed index), P (counts, low byte first), G.
std::vector<std::string> jogFrames(int direction, int speed, int counts)
{
    char d[40], s[40], p[40];
    std::snprintf(d, sizeof d, "11 11 40 01 44 00 %02X 00 00 00", direction);
    std::snprintf(s, sizeof s, "11 11 40 01 53 00 %02X 00 00 00", speed);
    std::snprintf(p, sizeof p, "11 11 40 01 50 00 %02X %02X %02X 00", counts & 0xFF, (counts >> 8) & 0xFF,
                  (counts >> 16) & 0xFF);
    return {d, s, p, "11 11 40 01 47 00 00 00 00 00"};
}

TEST_F(TypedFields, ATypedTravelStaysThroughTheDialogsAndTheRunModeRadio)
{
    const int speed = as<QComboBox>(SpeedList)->currentIndex() + 1;
    typeInto(TravelEdit, "3");
    openAndClose<CParamSetDlg>(ParamButton);
    EXPECT_EQ(text(TravelEdit), QStringLiteral("3"));
    EXPECT_EQ(jogBy([&] { as<QPushButton>(JogButton)->click(); }), jogFrames(0, speed, 6000));

    // The run-mode radio already chosen, OK on its box.
    typeInto(TravelEdit, "2");
    shown.clear();
    as<QAbstractButton>(SequentialRadio)->click();
    ASSERT_TRUE(waitFor([&] { return shown.contains(QString::fromStdString(kvt::text(TxtModeSequential))); }))
        << shown.join('|').toStdString();
    EXPECT_EQ(text(TravelEdit), QStringLiteral("2"));
    // This controller sends no pulses: its button says so in a box.
    shown.clear();
    as<QPushButton>(PulseButton)->click();
    ASSERT_TRUE(waitFor([&] { return shown.contains(QString::fromStdString(kvt::text(TxtPulseNotAllowed))); }))
        << shown.join('|').toStdString();
    EXPECT_EQ(text(TravelEdit), QStringLiteral("2"));
    // Ctrl+→ jogs the panel's travel as 点动执行 does.
    EXPECT_EQ(jogBy([&] {
                  QWidget* list = as<QComboBox>(AddressList);
                  dlg->activateWindow();
                  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
                  list->setFocus();
                  QTest::simulateEvent(list, true, Qt::Key_Right, Qt::ControlModifier, QString(), false);
                  QTest::simulateEvent(list, false, Qt::Key_Right, Qt::ControlModifier, QString(), false);
              }),
              jogFrames(0, speed, 4000));
    EXPECT_EQ(text(TravelEdit), QStringLiteral("2"));

    // A text that does not read stays as typed, for the next read to refuse.
    typeInto(CyclesEdit, "2x");
    openAndClose<CParamSetDlg>(ParamButton);
    EXPECT_EQ(text(CyclesEdit), QStringLiteral("2x"));
    shown.clear();
    frames.clear();
    as<QPushButton>(JogButton)->click();
    ASSERT_TRUE(boxShown("请键入一个整数。")) << shown.join('|').toStdString();
    EXPECT_TRUE(frames.empty());
}

// A served client's jog types its own values into the window's fields while
// it runs, and only its own (what it does not name is a fresh panel's, never
// the operator's); afterwards the fields are the operator's again, in the
// panel's copy too: opening 参数设置 or a refused limit shows the operator's
// travel, and the operator's next jog moves it in the operator's direction,
// speed and cycles.
TEST_F(TypedFields, AServedClientsJogLeavesTheOperatorsFields)
{
    choose(DirectionList, 1);
    choose(SpeedList, 14);
    typeInto(TravelEdit, "3");
    typeInto(CyclesEdit, "3");
    typeInto(DelayEdit, "7");
    typeInto(MoveToEdit, "4");
    ASSERT_TRUE(waitFor([&] { return !dlg->service().where().empty(); })) << "the open port is served";
    auto client = test::LineClient::local(dlg->service().where());
    ASSERT_TRUE(client);
    auto ask = [&](const std::string& line) {
        frames.clear();
        client->send(line + "\n");
        std::optional<std::string> answer;
        EXPECT_TRUE(waitFor([&] { return (answer = client->line(0)).has_value(); }, 30000)) << line;
        return answer.value_or("(no answer)");
    };
    std::string during;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (dlg->core().engine.running() && during.empty()) during = text(TravelEdit).toStdString();
    });
    watch.start(5);
    ASSERT_EQ(ask("zero 1"), "ok zero 1 0 mm known");
    const std::string jogged = ask("jog 1 --travel 2 --dir 0 --speed 19 --cycles 2 --delay 5");
    EXPECT_EQ(jogged.rfind("ok jog 1 4 mm", 0), 0u) << jogged;
    EXPECT_EQ(during, "2") << "the client's travel shows while it runs";
    // Naming nothing else: forward, once, at the speed the window shows.
    EXPECT_EQ(ask("jog 1 --travel 1").rfind("ok jog 1 5 mm", 0), 0u);
    EXPECT_EQ(frames, jogFrames(0, 15, 2000));
    EXPECT_EQ(ask("moveto 1 6").rfind("ok", 0), 0u);
    // Refused before its first frame: its fields go back all the same.
    ASSERT_TRUE(dlg->core().setLimits(1, TravelLimits{-100.0, 100.0}));
    EXPECT_EQ(ask("jog 1 --travel 500 --cycles 2 --dir 1").rfind("error: ", 0), 0u);
    EXPECT_TRUE(frames.empty());

    auto operatorsFields = [&](const char* after) {
        EXPECT_EQ(text(TravelEdit), QStringLiteral("3")) << after;
        EXPECT_EQ(text(CyclesEdit), QStringLiteral("3")) << after;
        EXPECT_EQ(text(DelayEdit), QStringLiteral("7")) << after;
        EXPECT_EQ(text(MoveToEdit), QStringLiteral("4")) << after;
        EXPECT_EQ(as<QComboBox>(DirectionList)->currentIndex(), 1) << after;
        EXPECT_EQ(as<QComboBox>(SpeedList)->currentIndex(), 14) << after;
    };
    operatorsFields("the client's commands");
    openAndClose<CParamSetDlg>(ParamButton);
    operatorsFields("参数设置");
    EXPECT_FALSE(dlg->core().setLimits(1, TravelLimits{5.0, 1.0}));
    dlg->core().refresh();  // as the positions table does after a refused limit
    operatorsFields("a refused limit");
    QDir().mkpath(QStringLiteral("shots"));
    dlg->grab().save(QStringLiteral("shots/fields_after_client.png"));  // for a look
    std::vector<std::string> three = jogFrames(1, 15, 6000);
    three.insert(three.end(), 2, three.back());
    EXPECT_EQ(jogBy([&] { as<QPushButton>(JogButton)->click(); }), three);
}

}  // namespace
}  // namespace kvt
