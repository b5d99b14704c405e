// The activity log takes a large text in slices from the event loop: the
// window keeps running, nothing is lost or reordered, and the operator cannot
// type into a half-filled log.
#include <gtest/gtest.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/bitmap_edit.h"
#include "app/stage_ctrl_dlg.h"
#include "rig/recording_port.h"

namespace kvt {
namespace {

void settle(CBitmapEdit& log)
{
    QElapsedTimer t;
    t.start();
    while (log.filling() && t.elapsed() < 30000) QApplication::processEvents();
}

// Lines with Chinese text, so a slice boundary falls inside a UTF-8 sequence
// unless the cut avoids it.
std::string lines(int n, const std::string& tag)
{
    std::string t;
    for (int i = 0; i < n; ++i) t += tag + std::to_string(i) + " 控制器@1超时！\r\n";
    return t;
}

TEST(LogFill, LargeTextArrivesWholeAndInOrderWithAppendsBehindIt)
{
    CBitmapEdit log(QString{});
    log.resize(280, 300);
    log.show();
    const std::string big = lines(20000, "L");
    ASSERT_GT(big.size(), 4 * CBitmapEdit::kSliceBytes);

    log.setLogText(big);
    EXPECT_TRUE(log.filling());
    EXPECT_TRUE(log.isReadOnly()) << "no typing into a half-filled log";
    EXPECT_EQ(log.logText(), big) << "readers see the whole text at once";
    log.appendLogText("#1D\r\n");
    log.scrollToLine(20001);

    settle(log);
    ASSERT_FALSE(log.filling());
    EXPECT_FALSE(log.isReadOnly());
    EXPECT_FALSE(log.document()->isModified());
    EXPECT_EQ(log.logText(), big + "#1D\r\n");
    EXPECT_EQ(log.verticalScrollBar()->value(), log.verticalScrollBar()->maximum())
        << "the view follows the target as lines arrive";

    log.appendLogText("#2D\r\n");
    EXPECT_EQ(log.logText(), big + "#1D\r\n#2D\r\n") << "appends go straight in once filled";
}

TEST(LogFill, ANewTextDuringAFillReplacesIt)
{
    CBitmapEdit log(QString{});
    log.setReadOnly(false);
    log.setLogText(lines(20000, "A"));
    ASSERT_TRUE(log.filling());
    log.setLogText("short\r\n");
    EXPECT_FALSE(log.filling());
    EXPECT_FALSE(log.isReadOnly());
    EXPECT_EQ(log.logText(), "short\r\n");
}

TEST(LogFill, ALineLongerThanASliceIsCutBetweenCharacters)
{
    CBitmapEdit log(QString{});
    std::string longLine;
    while (longLine.size() < 3 * CBitmapEdit::kSliceBytes) longLine += "控制器";
    const std::string text = "x" + longLine + "\r\n" + longLine + "\r\n";
    log.setLogText(text);
    settle(log);
    EXPECT_EQ(log.logText(), text);
    EXPECT_EQ(log.document()->blockCount(), 3);
}

// A long listing at a run start: it ends up whole in the
// widget while the event loop keeps turning.
TEST(LogFill, RunStartListingReachesTheWidget)
{
    QTemporaryDir dir;
    test::RecordingPort port;
    port.names = {"COM1"};
    CStageCtrlDlg::Options o;
    o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
    o.port = &port;
    CStageCtrlDlg dlg(o);
    dlg.show();
    StageCtrl& core = dlg.core();
    dlg.view().setSelection(PortList, 0);
    core.onCommand(ConnectButton);
    dlg.view().setSelection(StageTypeList, StageKvtA);
    dlg.view().setText(ResolutionEdit, "0.001");
    core.panel.selectedAddress = 1;
    for (int i = 0; i < 2; ++i) {
        dlg.view().setText(CyclesEdit, "10000");
        ASSERT_TRUE(core.addStep.add());
    }
    dlg.view().setText(CyclesEdit, "10");
    core.onCommand(RunButton);
    auto* log = qobject_cast<CBitmapEdit*>(dlg.view().widget(LogEdit));
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->filling());
    settle(*log);
    EXPECT_EQ(log->logText(), core.log.text());
    // The 20000 steps once, the line that says they run ten times, the end.
    EXPECT_EQ(log->document()->blockCount(), 20002);
}

}  // namespace
}  // namespace kvt
