// The position log's row in the window: it takes back the last choice from
// the profile, the check box turns the log off through the core, and its
// texts show whole in both languages (shots/position_log_zh.png, _en.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include "app/clipping.h"
#include "qtio/language.h"
#include "app/stage_ctrl_dlg.h"

namespace kvt {
namespace {

TEST(PositionLogWindow, TakesBackTheLastChoiceAndTheCheckBoxTurnsItOff)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("StageCtrl.ini"));
    const QString csv = dir.filePath(QStringLiteral("moves.csv"));
    {
        // The inner block destroys this QSettings object before the window is built, and its
        // destructor writes both keys to the file, so the window reads a finished profile.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("PositionLog/File"), csv);
        s.setValue(QStringLiteral("PositionLog/On"), QStringLiteral("1"));
    }
    CStageCtrlDlg::Options o;
    o.profilePath = ini;
    auto dlg = std::make_unique<CStageCtrlDlg>(o);
    dlg->show();
    QApplication::processEvents();  // the choice comes back once the window is up

    auto* check = qobject_cast<QCheckBox*>(dlg->view().widget(PositionLogCheck));
    auto* label = qobject_cast<QLabel*>(dlg->view().widget(PositionLogStatus));
    auto* choose = qobject_cast<QPushButton*>(dlg->view().widget(PositionLogFileButton));
    // qobject_cast gives null for a missing widget or one of another class, so this has to stop
    // the test before the pointers are used below.
    ASSERT_TRUE(check && label && choose);
    EXPECT_TRUE(dlg->core().positionLog.on());
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(label->text(), QStringLiteral("记录到 moves.csv"));
    EXPECT_TRUE(QFile::exists(csv)) << "started with its header";

    QDir().mkpath(QStringLiteral("shots"));
    for (auto [lang, name] : {std::pair{Language::Chinese, "zh"}, std::pair{Language::English, "en"}}) {
        dlg->setLanguage(lang);
        QApplication::processEvents();
        // The expected text is looked up again after each switch, since text() follows the current
        // language. The label carries the bare file name, without the directory stored in the
        // profile.
        EXPECT_EQ(label->text().toStdString(), fill(text(TxtPositionLogWriting), "moves.csv")) << name;
        QString what;
        for (QWidget* w : std::initializer_list<QWidget*>{check, label, choose})
            EXPECT_FALSE(test::clipped(w, &what)) << name << ": " << what.toStdString();
        dlg->grab().save(QStringLiteral("shots/position_log_%1.png").arg(QLatin1String(name)));
    }
    // The language outlives this window, and the literal checked after the click is Chinese, so it
    // has to be set back here.
    dlg->setLanguage(Language::Chinese);

    check->click();
    EXPECT_FALSE(dlg->core().positionLog.on());
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(label->text(), QStringLiteral("未记录"));
    dlg->close();
    // The window is closed and destroyed before the profile is read back, so whatever it saves on
    // its way out is included.
    dlg.reset();
    QSettings s(ini, QSettings::IniFormat);
    EXPECT_EQ(s.value(QStringLiteral("PositionLog/On")).toString(), QStringLiteral("0"));
    // Turning the log off changes the On key to 0 but keeps the chosen file name in the profile.
    EXPECT_EQ(s.value(QStringLiteral("PositionLog/File")).toString(), csv);
}

}  // namespace
}  // namespace kvt
