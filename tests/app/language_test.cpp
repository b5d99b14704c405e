// The English interface: every text of the table has its English form, and
// the context menu's choice reaches the window, its dialogs and its messages at
// once and is remembered.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include "app/about_dlg.h"
#include "app/clipping.h"
#include "qtio/language.h"
#include "app/modal_watch.h"
#include "app/new_type_dlg.h"
#include "app/param_set_dlg.h"
#include "app/program_window.h"
#include "app/pulse_dlg.h"
#include "app/qt_translations.h"
#include "app/run_status_view.h"
#include "app/stage_ctrl_dlg.h"
#include "rig/make_step.h"
#include "rig/recording_port.h"

namespace kvt {
namespace {

bool hasChinese(const QString& s)
{
    for (const QChar c : s)
        if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF) || c.unicode() >= 0xFF00) return true;
    return false;
}

// Every test starts and ends in Chinese: the language is process-wide.
struct Languages : ::testing::Test {
    QTemporaryDir dir;
    test::RecordingPort port;
    std::unique_ptr<CStageCtrlDlg> dlg;

    QString iniPath() const { return dir.filePath(QStringLiteral("StageCtrl.ini")); }
    void open(std::optional<Language> language = std::nullopt)
    {
        CStageCtrlDlg::Options o;
        o.profilePath = iniPath();
        o.port = &port;
        o.language = language;
        dlg = std::make_unique<CStageCtrlDlg>(o);
        dlg->show();
    }
    QString textOf(int ctl)
    {
        QWidget* w = dlg->view().widget(ctl);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        return {};
    }
    QStringList groupTitles()
    {
        QStringList t;
        for (auto* g : dlg->findChildren<QGroupBox*>()) t << g->title();
        return t;
    }
    // What the next message box says, and its buttons, while `trigger` runs.
    QString nextMessage(const std::function<void()>& trigger, QStringList* buttons = nullptr)
    {
        QString said;
        test::onNext<QMessageBox>([&](QMessageBox* box) {
            said = box->text();
            if (buttons)
                for (auto* b : box->buttons()) *buttons << b->text();
        });
        trigger();
        return said;
    }
    void TearDown() override
    {
        dlg.reset();
        useLanguage(Language::Chinese);
        installQtTranslations(*QCoreApplication::instance());
    }
};

TEST_F(Languages, EveryTextOfTheTableHasAnEnglishForm)
{
    std::map<int, std::string> chinese;
    for (int id : textIds()) chinese[id] = text(id);
    useLanguage(Language::English);
    for (int id : textIds()) {
        const QString en = QString::fromStdString(text(id));
        EXPECT_FALSE(en.isEmpty()) << id;
        EXPECT_NE(text(id), chinese[id]) << id;
        EXPECT_FALSE(hasChinese(en)) << id << ": " << text(id);
    }
    // The fixed texts read in English too; the product name, units and the
    // direction words stay.
    EXPECT_EQ(std::string(kAskExit), "Do you really want to exit?");
    EXPECT_EQ(fill(kAtRiskProgram, "3"), "The program (3 steps) is not saved and will be lost.");
    EXPECT_EQ(text(TxtAboutMenu), "About StageCtrl(&A)...");
    EXPECT_NE(text(TxtHelp1).find(KVT_VERSION), std::string::npos);
    useLanguage(Language::Chinese);
    for (int id : textIds()) EXPECT_EQ(text(id), chinese[id]) << id;
}

TEST_F(Languages, MenuChoiceReachesWindowDialogsAndMessagesAtOnceAndIsRemembered)
{
    open();
    EXPECT_EQ(textOf(JogButton), QStringLiteral("点动执行"));
    EXPECT_TRUE(dlg->languageAction(Language::Chinese)->isChecked());
    EXPECT_EQ(nextMessage([&] { dlg->core().onCommand(ConnectButton); }),
              QStringLiteral("请选择正确的COM端口号!"));

    dlg->languageAction(Language::English)->trigger();
    EXPECT_TRUE(dlg->languageAction(Language::English)->isChecked());
    EXPECT_EQ(textOf(JogButton), QStringLiteral("Jog"));
    EXPECT_EQ(textOf(ScanButton), QStringLiteral("Scan"));
    EXPECT_EQ(textOf(SequentialRadio), QStringLiteral("Sequential"));
    EXPECT_EQ(textOf(WidthLabel), QStringLiteral(">>"));
    EXPECT_EQ(dlg->aboutAction()->text(), QStringLiteral("About StageCtrl(&A)..."));
    EXPECT_TRUE(groupTitles().contains(QStringLiteral("Run control")));
    // The sub-dialogs were built at start-up: their next opening is English.
    for (QWidget* w : dlg->findChildren<QDialog*>())
        EXPECT_FALSE(hasChinese(w->windowTitle())) << w->windowTitle().toStdString();
    for (QLabel* l : dlg->findChildren<QLabel*>())
        EXPECT_FALSE(hasChinese(l->text())) << l->text().toStdString();
    for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>())
        EXPECT_FALSE(hasChinese(b->text())) << b->text().toStdString();

    QStringList buttons;
    EXPECT_EQ(nextMessage([&] { dlg->core().onCommand(ConnectButton); }, &buttons),
              QStringLiteral("Please choose a valid COM port!"));
    for (const QString& b : buttons) EXPECT_FALSE(hasChinese(b)) << b.toStdString();

    // Remembered in its own key; a new window starts in English.
    dlg.reset();
    EXPECT_EQ(QSettings(iniPath(), QSettings::IniFormat).value(QStringLiteral("Panel/Language")).toString(),
              QStringLiteral("en"));
    useLanguage(Language::Chinese);
    open();
    EXPECT_EQ(textOf(JogButton), QStringLiteral("Jog"));

    // Back to Chinese: every text as before.
    dlg->languageAction(Language::Chinese)->trigger();
    EXPECT_EQ(textOf(JogButton), QStringLiteral("点动执行"));
    EXPECT_TRUE(groupTitles().contains(QStringLiteral("运行控制")));
}

// The simulated bus is named in the interface's language in the port list and
// the status line; the core still opens it by its own name.
TEST_F(Languages, TheSimulatedBusIsNamedInTheInterfacesLanguage)
{
    port.names = {"COM1", kSimulatedBusName};
    open();
    auto* ports = qobject_cast<QComboBox*>(dlg->view().widget(PortList));
    auto* status = dlg->statusView().statusBar()->findChild<QLabel*>(QStringLiteral("statusText"));
    ASSERT_NE(status, nullptr);
    const int sim = ports->findData(QString::fromUtf8(kSimulatedBusName));
    ASSERT_GE(sim, 0);
    ports->setCurrentIndex(sim);
    dlg->core().onCommand(ConnectButton);
    ASSERT_FALSE(port.opened.empty());
    EXPECT_EQ(port.opened.back(), kSimulatedBusName);
    for (auto [l, name] : {std::pair{Language::Chinese, "模拟总线"}, std::pair{Language::English, "simulated bus"}}) {
        dlg->setLanguage(l);
        dlg->statusView().refresh();
        EXPECT_EQ(ports->itemText(sim), QString::fromUtf8(name));
        EXPECT_TRUE(status->text().startsWith(QString::fromUtf8(name) + QLatin1Char(' '))) << status->text().toStdString();
        EXPECT_EQ(ports->itemText(ports->findData(QStringLiteral("COM1"))), QStringLiteral("COM1"));
    }
}

TEST_F(Languages, CommandLineChoiceWinsOverTheProfileAndChineseIsTheDefault)
{
    open();
    EXPECT_EQ(currentLanguage(), Language::Chinese);
    dlg->languageAction(Language::English)->trigger();
    dlg.reset();
    open(Language::Chinese);
    EXPECT_EQ(textOf(JogButton), QStringLiteral("点动执行"));
    dlg.reset();
    // A name the profile does not know is Chinese.
    QSettings(iniPath(), QSettings::IniFormat).setValue(QStringLiteral("Panel/Language"), QStringLiteral("fr"));
    open();
    EXPECT_EQ(currentLanguage(), Language::Chinese);
}

}  // namespace
}  // namespace kvt

namespace kvt {
namespace {

// No label, button, group title, table header or cell is cut off or missing,
// in either language: in the narrow and the wide window, in each dialog and
// in the program window as it opens beside the panel and side by side; nor
// is the title of a box, the core's or the program window's. With KVT_SHOTS
// set to a folder, each of them is also saved there as a PNG to look at.
TEST_F(Languages, NothingIsClippedInEitherLanguage)
{
    const QString shots = qEnvironmentVariable("KVT_SHOTS");
    open();
    dlg->core().program.append(test::makeStep(1, 0, 19, 20000, 100, 10));
    for (Language l : {Language::Chinese, Language::English}) {
        dlg->languageAction(l)->trigger();
        const QString lang = QString::fromLatin1(languageName(l));
        auto check = [&](QWidget* top, const QString& name) {
            top->show();
            QApplication::processEvents();
            if (!shots.isEmpty()) top->grab().save(shots + QLatin1Char('/') + name + QLatin1Char('_') + lang + ".png");
            QList<QWidget*> all = top->findChildren<QWidget*>();
            all << top;
            for (QWidget* w : all) {
                if (w->window() != top) continue;
                QString what;
                EXPECT_FALSE(test::clipped(w, &what)) << name.toStdString() << " " << lang.toStdString() << ": "
                                                      << what.toStdString();
            }
        };
        check(dlg.get(), QStringLiteral("window_narrow"));
        dlg->core().onCommand(WidthLabel);
        check(dlg.get(), QStringLiteral("window_wide"));
        dlg->core().onCommand(WidthLabel);
        for (QDialog* d : dlg->findChildren<QDialog*>()) {
            const QString name = dynamic_cast<CParamSetDlg*>(d) ? QStringLiteral("param_set_dlg")
                                 : dynamic_cast<CPulseDlg*>(d) ? QStringLiteral("pulse_dlg")
                                 : dynamic_cast<CNewTypeDlg*>(d) ? QStringLiteral("new_type_dlg")
                                                                 : QStringLiteral("scan_wait_dlg");
            check(d, name);
            d->hide();
        }
        CAboutDlg about(dlg.get());
        check(&about, QStringLiteral("about"));

        ProgramWindow* table = dlg->openProgramWindow();
        table->poll();
        check(table, QStringLiteral("program_window_beside"));
        table->resize(table->wantedSizes().front());
        check(table, QStringLiteral("program_window_wide"));

        auto box = [&](const QString& name, const std::function<void()>& trigger) {
            QString title = QStringLiteral("(no box)");
            bool cut = true;
            test::onNext<QMessageBox>([&](QMessageBox* b) {
                title = b->windowTitle();
                cut = test::titleCut(b);
                if (!shots.isEmpty()) b->grab().save(shots + QLatin1Char('/') + name + QLatin1Char('_') + lang + ".png");
            });
            trigger();
            EXPECT_FALSE(cut) << name.toStdString() << " " << lang.toStdString() << ": " << title.toStdString();
        };
        box(QStringLiteral("box_message"), [&] {
            qobject_cast<QLineEdit*>(dlg->view().widget(TravelEdit))->setText(QStringLiteral("abc"));
            dlg->core().onEnter();
            qobject_cast<QLineEdit*>(dlg->view().widget(TravelEdit))->setText(QStringLiteral("10"));
        });
        box(QStringLiteral("box_question"), [&] { dlg->view().ask("?", kAskDisconnectCaption.str()); });
        box(QStringLiteral("box_plot_not_saved"), [&] {
            test::onNextWindow([&](QWidget* w) {
                auto* chooser = qobject_cast<QFileDialog*>(w);
                if (!chooser) return false;
                chooser->selectFile(dir.filePath(QStringLiteral("missing/plot.png")));
                static_cast<QDialog*>(chooser)->accept();
                return true;
            });
            for (auto* b : table->findChildren<QPushButton*>())
                if (b->text() == QString::fromStdString(kSavePlot.str())) b->click();
        });
        table->hide();
    }
}

}  // namespace
}  // namespace kvt
