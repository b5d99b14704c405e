// The custom stage dialog's widgets offscreen: the layout's texts, typing
// reaches the core, OK and Cancel close it, and the main window shows it.
#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/new_type_dlg.h"
#include "app/stage_ctrl_dlg.h"

namespace kvt {
namespace {

// Gives null when the control isn't a line edit; the callers use the result unchecked, so ctl must
// name one.
QLineEdit* editOf(CNewTypeDlg& d, int ctl)
{
    return qobject_cast<QLineEdit*>(d.view().widget(ctl));
}

// QLineEdit sends textEdited only for a user's typing, not for setText, so the signal is emitted
// by hand.
void typeInto(QLineEdit* e, const QString& text)
{
    e->setText(text);
    emit e->textEdited(text);
}

TEST(NewTypeDialog, ShowsTheFieldsAndFollowsTheTyping)
{
    CustomStage logic;
    CNewTypeDlg dlg(logic);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("自定义平台"));
    // Opened after the dialog was built on it, so the fields checked below show that the dialog
    // follows its logic.
    logic.open(16);

    auto* kinds = qobject_cast<QComboBox*>(dlg.view().widget(CustomKindList));
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds->count(), 3);
    EXPECT_EQ(kinds->currentText(), QStringLiteral("平移台"));
    EXPECT_EQ(editOf(dlg, CustomMicrostepsEdit)->text(), "16");
    EXPECT_FALSE(editOf(dlg, CustomMicrostepsEdit)->isEnabled());
    EXPECT_FALSE(editOf(dlg, CustomGearRatioEdit)->isEnabled());
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.view().widget(CustomFormulaLabel))->text(),
              QStringLiteral("单步位移=丝杠导程×步距角÷360÷驱动器细分数"));

    typeInto(editOf(dlg, CustomLeadEdit), "5");
    typeInto(editOf(dlg, CustomStepAngleEdit), "1.8");
    // Lead 5 × 1.8 ÷ 360 ÷ 16 microsteps = 0.0015625.
    EXPECT_EQ(editOf(dlg, CustomStepValueEdit)->text(), "0.0015625");

    kinds->setCurrentIndex(1);
    // Setting the index from code doesn't send activated, which stands for the user's choice.
    emit kinds->activated(1);
    EXPECT_EQ(editOf(dlg, CustomUnitEdit)->text(), "deg");
    EXPECT_EQ(qobject_cast<QLabel*>(dlg.view().widget(CustomStepValueLabel))->text(),
              QStringLiteral("单步转角"));
    EXPECT_TRUE(editOf(dlg, CustomGearRatioEdit)->isEnabled());

    dlg.open();  // window-modal, returns at once
    qobject_cast<QPushButton*>(dlg.view().widget(IdOk))->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(logic.stageKind, CustomStage::Rotation);
    EXPECT_EQ(logic.unit, "deg");
}

TEST(NewTypeDialog, MainWindowRunsIt)
{
    QTemporaryDir dir;
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath("StageCtrl.ini");
    CStageCtrlDlg win(o);
    StageCtrl& core = win.core();
    core.customStage.open(20);

    bool shown = false;
    // Queued before runDialog, since the callback has to run from the event loop while the dialog
    // is open. Its Cancel click is what ends the dialog.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<CNewTypeDlg*>(w); d && d->isVisible()) {
                shown = true;
                // The 20 given to the core's own custom stage shows that the window's dialog works
                // on that object.
                EXPECT_EQ(qobject_cast<QLineEdit*>(d->view().widget(CustomMicrostepsEdit))->text(),
                          "20");
                qobject_cast<QPushButton*>(d->view().widget(IdCancel))->click();
            }
    });
    EXPECT_FALSE(core.view.runDialog(CustomStageDialog));
    // Needed beside the false result, which alone wouldn't prove that a dialog appeared and was
    // cancelled.
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace kvt
