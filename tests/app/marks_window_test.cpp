// Named positions in the window: the 位置点… button opens the list, a save
// through the dialog reaches the core and the profile, and a "go to"
// inserted into the program table at its selected row shows in the plot and
// is undone like any insert. Pictures go to shots/ in the working directory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUndoStack>

#include "app/clipping.h"
#include "qtio/language.h"
#include "app/marks_dlg.h"
#include "app/program_table_model.h"
#include "app/program_window.h"
#include "app/stage_ctrl_dlg.h"
#include "rig/make_step.h"

namespace kvt {
namespace {

TEST(MarksWindow, SavesInsertsAndShowsInBothLanguages)
{
    QTemporaryDir dir;
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
    CStageCtrlDlg dlg(o);
    dlg.show();
    StageCtrl& c = dlg.core();
    for (int a : {1, 2}) {
        c.records.ofAddress(a).stageType = c.records.ofAddress(a).summedStageType = StageKvtA;
        markKnown(c.records.ofAddress(a), a == 1 ? 12.5 : -3);
    }
    ASSERT_EQ(c.marks.save("原点", {1, 2}, false), MarkDesk::Saved::Added);

    auto* button = qobject_cast<QPushButton*>(dlg.view().widget(MarksButton));
    ASSERT_TRUE(button);
    button->click();
    auto* marks = dlg.findChild<MarksDialog*>();
    ASSERT_TRUE(marks);
    auto* table = static_cast<QTableWidget*>(marks->widget(MarksTable));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("@1 12.5 mm, @2 -3 mm"));

    // Save "sample A" for @1 only, through the dialog's own widgets.
    auto* list = static_cast<QListWidget*>(marks->widget(MarkAddressList));
    ASSERT_EQ(list->count(), 2);
    list->item(0)->setCheckState(Qt::Checked);
    list->item(1)->setCheckState(Qt::Unchecked);
    static_cast<QLineEdit*>(marks->widget(MarkNameEdit))->setText(QStringLiteral("sample A"));
    static_cast<QPushButton*>(marks->widget(MarkSaveButton))->click();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(marks->chosen(), "sample A");
    ASSERT_TRUE(c.marks.marks().find("sample A"));

    // @1 +5, @2 +2, @1 +1; "原点" goes in before the last.
    c.program.append(test::makeStep(1, 0, 19, 10000, 0, 5));
    c.program.append(test::makeStep(2, 0, 19, 4000, 0, 2));
    c.program.append(test::makeStep(1, 0, 19, 2000, 0, 1));
    ProgramWindow* program = dlg.openProgramWindow();
    program->poll();
    program->table()->selectRow(2);
    marks->choose("原点");
    static_cast<QPushButton*>(marks->widget(MarkInsertButton))->click();
    ASSERT_EQ(c.program.count(), 5u);
    EXPECT_EQ(c.program.step(2).address, 1);
    EXPECT_DOUBLE_EQ(c.program.step(2).signedTravel, -5);  // from 17.5 back to 12.5
    EXPECT_EQ(c.program.step(3).address, 2);
    EXPECT_DOUBLE_EQ(c.program.step(3).signedTravel, -2);  // from -1 back to -3
    program->poll();

    QDir().mkpath(QStringLiteral("shots"));
    for (auto [lang, name] : {std::pair{Language::Chinese, "zh"}, std::pair{Language::English, "en"}}) {
        dlg.setLanguage(lang);
        marks->refresh();
        QApplication::processEvents();
        QString what;
        EXPECT_FALSE(test::clipped(marks, &what)) << name << ": " << what.toStdString();
        marks->grab().save(QStringLiteral("shots/marks_dialog_%1.png").arg(QLatin1String(name)));
        dlg.grab().save(QStringLiteral("shots/marks_button_%1.png").arg(QLatin1String(name)));
        program->poll();
        QApplication::processEvents();
        program->grab().save(QStringLiteral("shots/marks_program_%1.png").arg(QLatin1String(name)));
    }
    dlg.setLanguage(Language::Chinese);

    ASSERT_TRUE(program->model()->undoStack()->canUndo());
    program->model()->undo();
    EXPECT_EQ(c.program.count(), 3u);
}

}  // namespace
}  // namespace kvt
