// The main window offscreen: control numbers reach their widgets and the
// port button works through the real adapter.
#include <QComboBox>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/stage_ctrl_dlg.h"

namespace kvt {
namespace {

TEST(MainWindow, ConnectWithoutAPortShows104)
{
    QTemporaryDir dir;
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath("StageCtrl.ini");
    CStageCtrlDlg dlg(o);
    auto* list = qobject_cast<QComboBox*>(dlg.view().widget(PortList));
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(-1);
    // The box would block offscreen; watch it open and close it.
    QString shown;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                shown = box->text();
                box->accept();
            }
    });
    qobject_cast<QPushButton*>(dlg.view().widget(ConnectButton))->click();
    EXPECT_EQ(shown, QStringLiteral("请选择正确的COM端口号!"));
    EXPECT_FALSE(dlg.core().link.linkOpen);
}

}  // namespace
}  // namespace kvt
