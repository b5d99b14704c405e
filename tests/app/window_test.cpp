// The main window offscreen: its start-up state, the control numbers reaching
// their widgets, keys, the width label, the About item, and shutdown writing
// the profile and closing the port.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include "app/about_dlg.h"
#include "app/modal_watch.h"
#include "app/pulse_dlg.h"
#include "app/stage_ctrl_dlg.h"
#include "panel/leaving.h"
#include "rig/recording_port.h"

namespace kvt {
namespace {

using test::onNext;
using test::onNextWindow;

// The question the core asks before closing, as it would ask it now.
std::string exitQuestion(StageCtrl& core)
{
    std::string q;
    for (const std::string& line : workAtRisk(core)) q += line + "\n";
    return q + kAskExit;
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A window over a fresh profile in a temporary configuration folder.
struct WindowFixture : ::testing::Test {
    QTemporaryDir dir;
    test::RecordingPort port;
    std::unique_ptr<CStageCtrlDlg> dlg;

    QString iniPath() const { return dir.filePath(QStringLiteral("StageCtrl.ini")); }
    void open(bool useRecordingPort = true, const QString& profilePath = {})
    {
        CStageCtrlDlg::Options o;
        o.profilePath = profilePath.isEmpty() ? iniPath() : profilePath;
        if (useRecordingPort) o.port = &port;
        dlg = std::make_unique<CStageCtrlDlg>(o);
        dlg->show();
    }
    QWidget* w(int ctl) { return dlg->view().widget(ctl); }
    template <class T>
    T* as(int ctl)
    {
        return qobject_cast<T*>(w(ctl));
    }
    static void key(QWidget* target, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier,
                        k == Qt::Key_Return ? QStringLiteral("\r") : QString());
        QApplication::sendEvent(target, &press);
    }
    static void click(QWidget* label)
    {
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, label->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, label->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &press);
        QApplication::sendEvent(label, &release);
    }
};

TEST_F(WindowFixture, StartsNarrowWithTheHintsAndThePanelDisabled)
{
    port.names = {"COM3", "COM1"};
    open();
    EXPECT_EQ(dlg->size(), QSize(510, 522));
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize()) << "the frame must not be resizable";
    EXPECT_EQ(as<QLabel>(WidthLabel)->text(), QStringLiteral(">>"));
    // The log lies beyond the narrow window's right edge.
    EXPECT_GE(w(LogEdit)->geometry().left(), 510);
    EXPECT_LE(w(LogEdit)->geometry().right(), 800);

    std::string help = text(TxtHelp1) + std::string(10, '\n') + text(TxtHelp2) + "\n";
    QString expected = q(help).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(as<QPlainTextEdit>(LogEdit)->toPlainText(), expected);

    EXPECT_TRUE(as<QAbstractButton>(SequentialRadio)->isChecked());
    for (int ctl : {Sync2Radio, Sync3Radio, Sync4Radio})
        EXPECT_FALSE(as<QAbstractButton>(ctl)->isChecked()) << ctl;
    EXPECT_EQ(as<QComboBox>(AddressList)->currentIndex(), -1);
    EXPECT_EQ(as<QComboBox>(AddressList)->count(), 15);
    EXPECT_EQ(as<QComboBox>(DirectionList)->currentText(), QStringLiteral("REMOTE"));
    EXPECT_EQ(as<QComboBox>(PortList)->count(), 2);
    EXPECT_EQ(as<QComboBox>(PortList)->itemText(0), QStringLiteral("COM1"));
    // The hidden trace holds its start value, and the edit shows it once shown.
    EXPECT_EQ(dlg->view().text(TraceEdit), "start");
    w(TraceEdit)->show();
    EXPECT_EQ(as<QPlainTextEdit>(TraceEdit)->toPlainText(), QStringLiteral("start"));
    w(TraceEdit)->hide();

    for (int ctl : {ScanButton, JogButton, AddButton, RunButton, DeleteButton, ClearButton,
                    TotalEdit, DoneEdit, KeySpeedList, TraceEdit, ApertureButton})
        EXPECT_FALSE(w(ctl)->isEnabled()) << ctl;
    for (int ctl : {ConnectButton, LoadButton, ZeroButton, ParamButton, PulseButton,
                    StageResetButton, ResolutionEdit, TravelEdit, DelayEdit})
        EXPECT_TRUE(w(ctl)->isEnabled()) << ctl;
    EXPECT_TRUE(as<QLineEdit>(PositionEdit)->isReadOnly());
    EXPECT_TRUE(as<QLineEdit>(ProgramNameEdit)->isReadOnly());
    EXPECT_FALSE(as<QLineEdit>(TravelEdit)->isReadOnly());
    EXPECT_EQ(as<QLineEdit>(TravelEdit)->text(), QStringLiteral("10"));
    EXPECT_EQ(as<QLineEdit>(CyclesEdit)->text(), QStringLiteral("1"));
}

// Every control number of the main window reaches a widget; the visible ones
// carry the layout's texts, the hidden ones stay hidden.
TEST_F(WindowFixture, EveryControlNumberReachesItsWidget)
{
    open();
    struct Row {
        int ctl;
        const char* text;  // nullptr: no fixed text
        bool shown;
    };
    const Row rows[] = {
        {PortList, nullptr, true},
        {ConnectButton, "Connect", true},
        {LogEdit, nullptr, true},
        {DirectionMirror, nullptr, false},
        {SpeedMirror, nullptr, false},
        {TravelEdit, nullptr, true},
        {RunButton, "运行方案", true},
        {AddButton, "添加方案", true},
        {SaveButton, "保存方案", true},
        {CyclesEdit, nullptr, true},
        {ScanButton, "扫描", true},
        {JogButton, "点动执行", true},
        {LoadButton, "调入方案", true},
        {DeleteButton, "删减方案", true},
        {ClearButton, "清空方案", true},
        {TotalEdit, nullptr, true},
        {DoneEdit, nullptr, true},
        {AddressList, nullptr, true},
        {ProgramNameEdit, nullptr, true},
        {FlagsCheck, "带光栅尺", false},
        {StepFactorEdit, nullptr, false},
        {StartSpeedEdit, nullptr, false},
        {TravelUnitLabel, "(mm)", true},
        {PositionEdit, nullptr, true},
        {ZeroButton, "显示置零", true},
        {ResolutionEdit, nullptr, true},
        {StageTypeLabel, "平移台类型：", true},
        {MicrostepList, nullptr, false},
        {DeviceAddressList, nullptr, false},
        {ResolutionLabel, "单步精度", true},
        {KeySpeedEdit, nullptr, false},
        {DelayLabel, "延时:", true},
        {DelayEdit, nullptr, true},
        {StageTypeList, nullptr, true},
        {TraceEdit, nullptr, false},
        {ResolutionUnitLabel, "(mm)", true},
        {SequentialRadio, "多址顺序", true},
        {Sync2Radio, "二维同步", true},
        {Sync3Radio, "三维同步", true},
        {AutoSequenceCheck, "自动顺序", true},
        {WidthLabel, ">>", true},
        {EmptyFrame, nullptr, false},
        {StageResetButton, "平移台复位", true},
        {ParamButton, "参数设置", true},
        {PulseButton, "脉冲输出", true},
        {SpeedList, nullptr, true},
        {KeySpeedList, nullptr, true},
        {DirectionList, nullptr, true},
        {ModelEdit, nullptr, false},
        {Sync4Radio, "四维同步", true},
        {SpinControl, nullptr, false},
        {ApertureButton, "光阑位置", true},
    };
    for (const Row& r : rows) {
        QWidget* widget = w(r.ctl);
        ASSERT_NE(widget, nullptr) << r.ctl;
        EXPECT_EQ(widget->isHidden(), !r.shown) << r.ctl;
        if (r.text) EXPECT_EQ(dlg->view().text(r.ctl), r.text) << r.ctl;
    }
    // The group boxes of the layout, with their titles.
    QStringList titles;
    for (auto* g : dlg->findChildren<QGroupBox*>())
        if (!g->isHidden()) titles << g->title();
    for (const char* t :
         {"顺序或同步运行选择", "运行控制", "COM 口选择", "运行指示", "参数设置", "脉冲输出功能"})
        EXPECT_TRUE(titles.contains(QString::fromUtf8(t))) << t;
    // The hidden lists hold the layout's items.
    EXPECT_EQ(as<QComboBox>(MicrostepList)->count(), 8);
    EXPECT_EQ(as<QComboBox>(MicrostepList)->itemText(7), QStringLiteral("64"));
    EXPECT_EQ(as<QComboBox>(DeviceAddressList)->count(), 16);
    EXPECT_EQ(as<QComboBox>(DeviceAddressList)->itemText(15), QString());
}

TEST_F(WindowFixture, WidthLabelFlipsBetweenTheTwoSizes)
{
    open();
    const QPoint where = dlg->pos();
    click(w(WidthLabel));
    EXPECT_EQ(dlg->size(), QSize(800, 522));
    EXPECT_EQ(as<QLabel>(WidthLabel)->text(), QStringLiteral("<<"));
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    click(w(WidthLabel));
    EXPECT_EQ(dlg->size(), QSize(510, 522));
    EXPECT_EQ(as<QLabel>(WidthLabel)->text(), QStringLiteral(">>"));
    EXPECT_EQ(dlg->pos(), where);
}

// Buttons, lists, radio buttons, the check box and the clickable labels all
// reach the core.
TEST_F(WindowFixture, OperatorEventsReachTheCore)
{
    open();
    QString shown;
    onNext<QMessageBox>([&](QMessageBox* b) { shown = b->text(); });
    click(w(ResolutionLabel));
    EXPECT_EQ(shown, q(text(TxtFormula)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    onNext<QMessageBox>([&](QMessageBox* b) { shown = b->text(); });
    as<QAbstractButton>(Sync2Radio)->click();
    EXPECT_EQ(dlg->core().progState.runMode, RunMode::Sync2);
    EXPECT_EQ(shown, q(text(TxtModeSync2)));

    // A list forwards the operator's choice, not the core's own selection.
    shown.clear();
    onNext<QMessageBox>([&](QMessageBox* b) { shown = b->text(); });
    emit as<QComboBox>(StageTypeList)->activated(0);
    EXPECT_EQ(shown, q(text(TxtSelectAddressFirst)));
}

TEST_F(WindowFixture, ConnectWithoutAPortShows104)
{
    open(false);
    as<QComboBox>(PortList)->setCurrentIndex(-1);
    QString shown;
    onNext<QMessageBox>([&](QMessageBox* b) { shown = b->text(); });
    as<QPushButton>(ConnectButton)->click();
    EXPECT_EQ(shown, QStringLiteral("请选择正确的COM端口号!"));
    EXPECT_FALSE(dlg->core().link.linkOpen);
}

TEST_F(WindowFixture, EscapeNeverClosesTheWindow)
{
    open();
    for (int ctl : {TravelEdit, LogEdit, JogButton, AddressList}) key(w(ctl), Qt::Key_Escape);
    key(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(QFile::exists(iniPath())) << "nothing was shut down";
}

// The log is read-only: Enter neither edits it nor closes the window, and
// its text stays selectable for copying.
TEST_F(WindowFixture, EnterInTheLogNeitherEditsItNorCloses)
{
    open();
    auto* log = as<QPlainTextEdit>(LogEdit);
    EXPECT_TRUE(log->isReadOnly());
    EXPECT_TRUE(log->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    const int blocks = log->blockCount();
    log->moveCursor(QTextCursor::End);
    key(log, Qt::Key_Return);
    EXPECT_EQ(log->blockCount(), blocks);
    EXPECT_TRUE(dlg->isVisible());
}

// What the operator types at the log goes nowhere: not into the widget, not
// into the core's log.
TEST_F(WindowFixture, TypingIntoTheLogChangesNothing)
{
    open();
    auto* log = as<QPlainTextEdit>(LogEdit);
    const QString shown = log->toPlainText();
    const std::string before = dlg->core().log.text();
    log->setFocus();
    log->moveCursor(QTextCursor::End);
    QKeyEvent k(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(log, &k);
    key(log, Qt::Key_Return);
    EXPECT_FALSE(dlg->view().edited(LogEdit));
    ASSERT_TRUE(dlg->core().panel.readPanel());
    EXPECT_EQ(dlg->core().log.text(), before);
    EXPECT_EQ(log->toPlainText(), shown);
    dlg->core().log.appendReply("#1D\r\n");
    EXPECT_EQ(log->toPlainText(), shown + QStringLiteral("#1D\n"));
}

TEST_F(WindowFixture, EnterOnAButtonPressesIt)
{
    open();
    w(ConnectButton)->setFocus();
    QString shown;
    onNext<QMessageBox>([&](QMessageBox* b) { shown = b->text(); });
    key(w(ConnectButton), Qt::Key_Return);
    EXPECT_EQ(shown, QStringLiteral("请选择正确的COM端口号!"));
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(WindowFixture, EnterInAFieldReadsThePanelAndNeverCloses)
{
    open();
    as<QLineEdit>(TravelEdit)->setText(QStringLiteral("abc"));
    QString shown;
    onNext<QMessageBox>([&](QMessageBox* b) { shown = b->text(); });
    key(w(CyclesEdit), Qt::Key_Return);
    EXPECT_EQ(shown, q(text(TxtNotNumber)));
    EXPECT_TRUE(dlg->isVisible());

    as<QLineEdit>(TravelEdit)->setText(QStringLiteral("12.5"));
    key(w(CyclesEdit), Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->core().panel.travel, 12.5);
    EXPECT_FALSE(QFile::exists(iniPath())) << "nothing was shut down";
}

// The close box with a program not saved: the question, No keeps everything,
// Yes shuts down in the usual order.
TEST_F(WindowFixture, CloseBoxAsksFirstWhenAProgramWouldBeLost)
{
    port.names = {"COM1"};
    open();
    as<QComboBox>(PortList)->setCurrentIndex(0);
    as<QPushButton>(ConnectButton)->click();
    ProgramStep step;
    step.address = 1;
    step.speedIndex = 19;
    dlg->core().program.append(step);

    auto answer = [&](QMessageBox::StandardButton button, QString* asked) {
        onNextWindow([=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box) return false;
            *asked = box->text();
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            box->button(button)->click();
            return true;
        });
    };
    QString asked;
    answer(QMessageBox::No, &asked);
    EXPECT_FALSE(dlg->close());
    EXPECT_EQ(asked, q(exitQuestion(dlg->core())));
    EXPECT_TRUE(asked.contains(QStringLiteral("方案（1条命令）尚未保存")));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(QFile::exists(iniPath()));

    asked.clear();
    answer(QMessageBox::Yes, &asked);
    EXPECT_TRUE(dlg->close());
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(QFile::exists(iniPath())) << "closing writes the profile";
}

// Closing stops the timers, writes every record's stage type and resolution
// and closes the port.
TEST_F(WindowFixture, ClosingWritesTheProfileAndClosesThePort)
{
    port.names = {"COM1"};
    open();
    as<QComboBox>(PortList)->setCurrentIndex(0);
    as<QPushButton>(ConnectButton)->click();
    ASSERT_TRUE(port.isOpen());
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(port.isOpen());

    QSettings ini(iniPath(), QSettings::IniFormat);
    for (int i = 0; i < 16; ++i) {
        // No stage was chosen for any address: no row is written for it.
        EXPECT_FALSE(ini.contains(QStringLiteral("KVT-XX/KVT%1").arg(i)));
        EXPECT_EQ(ini.value(QStringLiteral("BJMM/BJMM%1").arg(i)).toString(),
                  QStringLiteral("0.001000"));
    }
    // Shut down once only, whatever closes the window afterwards.
    port.open("COM1", {});
    dlg.reset();
    EXPECT_TRUE(port.isOpen());
}

// A machine without serial ports starts, and closing writes the stored
// values back as they were.
TEST_F(WindowFixture, NoSerialPortStartsAndClosesCleanly)
{
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        for (int i = 0; i < 16; ++i) {
            ini.setValue(QStringLiteral("KVT-XX/KVT%1").arg(i), QString::number(i % 13));
            ini.setValue(QStringLiteral("BJMM/BJMM%1").arg(i),
                         QString::asprintf("%f", 0.000125 * (i + 1)));
        }
    }
    QSettings before(iniPath(), QSettings::IniFormat);
    QMap<QString, QString> stored;
    for (const QString& k : before.allKeys()) stored[k] = before.value(k).toString();

    port.names.clear();
    open();
    EXPECT_EQ(as<QComboBox>(PortList)->count(), 0);
    EXPECT_EQ(as<QLabel>(WidthLabel)->text(), QStringLiteral(">>"));
    dlg->close();

    QSettings after(iniPath(), QSettings::IniFormat);
    // What was stored, and the mark of a clean shutdown.
    EXPECT_EQ(after.allKeys().size(), 33);
    EXPECT_EQ(after.value(QStringLiteral("Positions/CleanShutdown")).toString(), QStringLiteral("1"));
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(after.value(it.key()).toString(), it.value()) << it.key().toStdString();
}

// A profile that would hang start-up (a named pipe) or cannot be read is not
// read, and one that cannot be written at closing is said: each in a box
// naming the file.
TEST_F(WindowFixture, ProfileThatCannotBeUsedIsSaidInABox)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QString shown;
    onNext<QMessageBox>([&](QMessageBox* b) { shown = b->text(); });
    open(true, fifo);
    QElapsedTimer t;
    t.start();
    while (shown.isEmpty() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(shown.toStdString(),
              "配置文件 " + fifo.toStdString() + " 不是普通文件，未读取也不会改写，本次使用默认设置。");
    shown.clear();
    dlg->close();
    EXPECT_TRUE(shown.isEmpty());  // nothing more to say at closing
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());

#if defined(__linux__)
    // A plain file whose first read fails, for root too: said, not taken as empty.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    onNext<QMessageBox>([&](QMessageBox* b) { shown = b->text(); });
    open(true, unreadable);
    t.restart();
    while (shown.isEmpty() && t.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(shown.toStdString(), "配置文件 /proc/self/mem 无法读取（没有读取权限或读取出错），不会改写，本次使用默认设置。");
    // Taken as empty, it would be written at closing: catch that box too.
    if (shown.isEmpty()) onNext<QMessageBox>([&](QMessageBox* b) { shown = b->text(); });
    shown.clear();
    dlg->close();
    EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
#endif

    // A plain file stands where the profile's folder would be made.
    QFile blocker(dir.filePath(QStringLiteral("taken")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = dir.filePath(QStringLiteral("taken/StageCtrl.ini"));
    open(true, unwritable);
    onNext<QMessageBox>([&](QMessageBox* b) { shown = b->text(); });
    dlg->close();
    EXPECT_EQ(shown.toStdString(), "配置文件 " + unwritable.toStdString() +
                                       " 无法写入，本次的台型和分辨率设置未能保存！");
}

TEST_F(WindowFixture, AboutItemOpensTheAboutBox)
{
    open();
    ASSERT_NE(dlg->aboutAction(), nullptr);
    EXPECT_EQ(dlg->aboutAction()->text(), QStringLiteral("关于 StageCtrl(&A)..."));

    // Right-click on the picture: the menu offers the item, which opens the box.
    QString caption, version, okText;
    onNext<QMenu>([&](QMenu* m) {
        ASSERT_TRUE(m->actions().contains(dlg->aboutAction()));
        onNext<CAboutDlg>([&](CAboutDlg* a) {
            caption = a->windowTitle();
            version = a->findChild<QLabel*>(QStringLiteral("versionLine"))->text();
            okText = a->findChild<QPushButton*>()->text();
        });
        dlg->aboutAction()->trigger();
    });
    QLabel* picture = nullptr;
    for (auto* l : dlg->findChildren<QLabel*>())
        if (!l->pixmap().isNull() && l->width() == 244) picture = l;
    ASSERT_NE(picture, nullptr);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(10, 10),
                                picture->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(picture, &menuEvent);

    EXPECT_EQ(caption, QStringLiteral("关于 StageCtrl"));
    // One version, from the build, in the box and in the hints.
    EXPECT_EQ(version, QStringLiteral("StageCtrl " KVT_VERSION " 版"));
    EXPECT_TRUE(as<QPlainTextEdit>(LogEdit)->toPlainText().contains(
        QStringLiteral("版本" KVT_VERSION)));
    EXPECT_EQ(okText, QStringLiteral("确定"));
}

TEST_F(WindowFixture, StandardButtonsSpeakChineseAndTabLeavesTheLog)
{
    open();
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("Yes")));
    EXPECT_FALSE(box.button(QMessageBox::No)->text().contains(QStringLiteral("No")));
    EXPECT_TRUE(as<QPlainTextEdit>(LogEdit)->tabChangesFocus());
}

TEST_F(WindowFixture, ScanWaitWindowHasNoCaptionAndShowsItsTwoLines)
{
    open();
    dlg->view().showModeless(ScanWaitDialog, true);
    QWidget* wait = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t != dlg.get() && t->isVisible() && t->parentWidget() == dlg.get()) wait = t;
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(wait->isModal());
    QStringList lines;
    for (auto* l : wait->findChildren<QLabel*>()) lines << l->text();
    EXPECT_TRUE(lines.contains(QStringLiteral("正在扫描中.......")));
    EXPECT_TRUE(lines.contains(QStringLiteral("请等待提示扫描结果！")));
    dlg->view().showModeless(ScanWaitDialog, false);
    EXPECT_FALSE(wait->isVisible());
}

// Reply lines are appended to the widget; it always holds what the core holds.
TEST_F(WindowFixture, LogWidgetFollowsTheCoreLog)
{
    open();
    auto& c = dlg->core();
    auto* log = as<QPlainTextEdit>(LogEdit);
    c.log.replace("first\r\n", 1);
    c.panel.refreshPanel();
    for (int i = 0; i < 3; ++i) c.log.appendReply("#1D reply\r\n");
    EXPECT_EQ(log->toPlainText(), QStringLiteral("first\n#1D reply\n#1D reply\n#1D reply\n"));
    EXPECT_EQ(log->toPlainText(), q(c.log.text()).remove(QLatin1Char('\r')));
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// The save chooser appends the extension itself, so an existing "prog.sc1"
// is what its overwrite question would be about.
TEST_F(WindowFixture, SaveChooserAppendsTheProgramExtension)
{
    open();
    QTemporaryDir files;
    test::onNextWindow([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d) return false;
        d->setDirectory(files.path());
        d->selectFile(QStringLiteral("prog"));
        static_cast<QDialog*>(d)->accept();
        return true;
    });
    FileChoice c;
    c.save = true;
    c.filter = "文本文档(*.sc1)|*.sc1||";
    c.initialName = "*.sc1";
    const auto path = dlg->view().chooseFile(c);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, files.filePath(QStringLiteral("prog.sc1")).toStdString());
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// A sub-dialog's button runs as one core event: a port that fails under it
// shows the port's text instead of throwing through Qt, and nothing claims
// the pulses started.
TEST_F(WindowFixture, PortErrorInASubDialogIsShownNotThrown)
{
    open();
    CPulseDlg* pulse = nullptr;
    for (QDialog* d : dlg->findChildren<QDialog*>())
        if (auto* p = dynamic_cast<CPulseDlg*>(d)) pulse = p;
    ASSERT_NE(pulse, nullptr);
    dlg->core().pulseDialog.setTargetAddress(1);
    dlg->core().pulseDialog.open();
    pulse->show();
    auto* start = qobject_cast<QPushButton*>(pulse->view().widget(PulseStartButton));
    ASSERT_NE(start, nullptr);
    QStringList shown;
    onNext<QMessageBox>([&](QMessageBox* b) { shown << b->text(); });
    start->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("The port is not open.")});
    EXPECT_TRUE(port.writes.empty());
    pulse->hide();
}

}  // namespace
}  // namespace kvt
