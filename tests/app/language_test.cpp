// The English interface: every text of the table has its English form, and
// the context menu's choice reaches the window, its dialogs and its messages at
// once and is remembered.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include "app/about_dlg.h"
#include "app/language.h"
#include "app/modal_watch.h"
#include "app/new_type_dlg.h"
#include "app/param_set_dlg.h"
#include "app/pulse_dlg.h"
#include "app/qt_translations.h"
#include "app/stage_ctrl_dlg.h"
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

// Whether the widget shows its whole text at its present size.
bool clipped(QWidget* w, QString* what)
{
    if (!w->isVisible()) return false;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()) return false;
        *what = l->text();
        return l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        *what = b->text();
        if (b->text().isEmpty()) return false;
        // A push button's hint holds the style's minimum width as well.
        if (qobject_cast<QPushButton*>(b))
            return b->fontMetrics().horizontalAdvance(b->text()) + 8 > b->contentsRect().width();
        return b->sizeHint().width() > b->width();
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        *what = g->title();
        return g->fontMetrics().horizontalAdvance(g->title()) + 16 > g->width();
    }
    return false;
}

// No label, button or group title is cut off, in either language, in the
// narrow and the wide window and in each dialog. With KVT_SHOTS set to a
// folder, each of them is also saved there as a PNG to look at.
TEST_F(Languages, NothingIsClippedInEitherLanguage)
{
    const QString shots = qEnvironmentVariable("KVT_SHOTS");
    open();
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
                EXPECT_FALSE(clipped(w, &what)) << name.toStdString() << " " << lang.toStdString() << ": "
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
    }
}

}  // namespace
}  // namespace kvt
