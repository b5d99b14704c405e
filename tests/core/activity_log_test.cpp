// The activity log and the frame trace: formats, trimming, what reaches the
// view, and the hints written at start-up.
#include <gtest/gtest.h>

#include "rig/rig.h"

namespace kvt::test {
namespace {

// Each test gets its own started rig, and log() is the log the controller itself writes to, so the
// view can be compared with it.
struct Log : ::testing::Test {
    Rig rig;
    void SetUp() override { rig.start(); }
    ActivityLog& log() { return rig.ctrl.log; }
};

TEST_F(Log, StartsWithTheHelpText)
{
    const std::string help =
        "       版本1.3\r\n1.选择对应的Com口连接(Connect)\r\n2.用‘扫描’按钮扫描控制器地址\r\n"
        "3.选择对应的控制器地址\r\n4.用‘点动执行’按钮运行移动台\r\n"
        "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
        "5.注意：底座上的插头经10万次以上插拔后，插座上的铜片可能会松动，如果控制器出现红灯时亮时灭"
        "等接触不良现象。请把底座的铜片往中心拨0.5毫米即可(用小螺丝刀)\r\n";
    EXPECT_EQ(log().text(), help);
    EXPECT_EQ(rig.view.texts[LogEdit], help);
    // The count is of replies and listed steps, not of line ends: the help text has many and still
    // counts as 0.
    EXPECT_EQ(log().lines(), 0);
    EXPECT_EQ(log().trace(), "start");
}

// Past 600 characters an append drops 200 from the front, once. 590 + 31 = 621 leaves 421, 590 +
// 11 = 601 leaves 401, and exactly 600 is kept whole.
TEST_F(Log, TraceTrimsOncePerAppendPast600)
{
    struct {
        std::size_t before, added, after;
    } cases[] = {{590, 31, 421}, {590, 10, 600}, {590, 11, 401}, {0, 600, 600}, {600, 0, 600}};
    for (const auto& k : cases) {
        log().setTrace(std::string(k.before, 'x'));
        log().traceText(std::string(k.added, 'y'));
        EXPECT_EQ(log().trace().size(), k.after) << k.before << "+" << k.added;
    }
    // The oldest characters go.
    log().setTrace(std::string(590, 'x'));
    // 621 characters lose 200, all of them from the old 590, so 390 of those remain in front of
    // the 31 new ones.
    log().traceText(std::string(31, 'y'));
    EXPECT_EQ(log().trace(), std::string(390, 'x') + std::string(31, 'y'));
}

TEST_F(Log, TraceFrameWritesHexGroupsAndALineEnd)
{
    log().setTrace("");
    // An empty frame still ends its line, and the null pointer goes with a length of 0.
    log().traceFrame(nullptr, 0);
    EXPECT_EQ(log().trace(), "\r\n");

    // The eight bytes given here show up in the trace behind two bytes 11, ten in all.
    const Bytes f = frameOf({0x40, 0x01, 0x44, 0x00, 0x0A, 0xab, 0x00, 0x00});
    log().setTrace("SendADir()");
    log().traceFrame(f.data(), f.size());
    EXPECT_EQ(log().trace(), "SendADir()11 11 40 01 44 00 0A AB 00 00 \r\n");
    // The 10 characters already there, then ten bytes at three characters each and the two of the
    // line end: 30 + 2 = 32.
    EXPECT_EQ(log().trace().size(), 10u + 32u);
}

TEST_F(Log, EveryTraceRefreshesThePanel)
{
    rig.ctrl.panel.travel = 55;  // a copy changed, not yet shown
    // Even an empty text sends the panel's copies to the view, so a value changed without a
    // refresh shows up here.
    log().traceText("");
    EXPECT_EQ(rig.view.texts[TravelEdit], "55");
    EXPECT_EQ(rig.view.texts[TraceEdit], "start");

    rig.ctrl.panel.cycles = 4;
    log().traceFrame(nullptr, 0);
    EXPECT_EQ(rig.view.texts[CyclesEdit], "4");
    EXPECT_EQ(rig.view.texts[TraceEdit], "start\r\n");
}

TEST_F(Log, RepliesAreAppendedToTheViewNotRewritten)
{
    // Counts writes of a whole text to the view. It must stand still while replies come in, since
    // each one is added to the end of the control.
    const int wholeWrites = rig.view.setTextCount;
    log().appendReply("#01 D 00 01 00 00 00 \r\n");
    log().appendReply("#01 S 00 13 00 00 00 \r\n");
    EXPECT_EQ(log().lines(), 2);
    EXPECT_EQ(rig.view.setTextCount, wholeWrites);
    EXPECT_EQ(rig.view.texts[LogEdit], log().text());
    // A reply goes to the trace as well as to the log, straight after what was there.
    EXPECT_EQ(log().trace(), "start#01 D 00 01 00 00 00 \r\n#01 S 00 13 00 00 00 \r\n");
}

TEST_F(Log, ReplacingSetsTheWholeTextAndTheLineCount)
{
    log().appendReply("#01 D 00 01 00 00 00 \r\n");
    // The count given replaces the old one and is not added to it: 1 before, 2 afterwards.
    log().replace("@01 D00 S13 P00 20 4E 00 00 T0\r\n@02 D01 S13 P00 20 4E 00 00 T0\r\n", 2);
    EXPECT_EQ(log().lines(), 2);
    log().appendReply("#01 D 00 01 00 00 00 \r\n");
    EXPECT_EQ(log().lines(), 3);
    rig.ctrl.onCommEvent();
    EXPECT_EQ(rig.view.texts[LogEdit], log().text());
    // The view is scrolled to the line count, so it follows the newest line, and goes back to 0
    // with an empty log.
    EXPECT_EQ(rig.view.scrollLine, 3);

    log().replace("", 0);
    rig.ctrl.onCommEvent();
    EXPECT_EQ(rig.view.texts[LogEdit], "");
    EXPECT_EQ(rig.view.scrollLine, 0);
}

// 10000 lines of 21 bytes make 210000 bytes behind the help text. Unlike the trace, the log is not
// trimmed.
TEST_F(Log, LargeLogKeepsEveryByte)
{
    std::string expected = log().text();
    const std::string line = "#0F ok 00 00 00 00 \r\n";
    for (int i = 0; i < 10000; ++i) {
        log().appendReply(line);
        expected += line;
    }
    EXPECT_EQ(log().text(), expected);
    EXPECT_EQ(log().size(), expected.size());
    EXPECT_EQ(rig.view.texts[LogEdit], expected);
}

// The log is the panel's record of the line: text that reaches its control
// is never taken, and the next refresh puts the log back.
TEST_F(Log, TypedTextNeverBecomesTheLog)
{
    const std::string before = log().text();
    rig.type(LogEdit, "my note\r\n");
    // Reading the panel succeeds but passes over the log's control, so the typed note is not
    // taken.
    ASSERT_TRUE(rig.ctrl.panel.readPanel());
    EXPECT_EQ(log().text(), before);
    log().appendReply("#01 D 00 01 00 00 00 \r\n");
    rig.ctrl.panel.refreshPanel();
    EXPECT_EQ(rig.view.texts[LogEdit], before + "#01 D 00 01 00 00 00 \r\n");

    // Typed and not read: the next refresh puts the log back.
    rig.type(LogEdit, "lost");
    rig.ctrl.onCommEvent();
    EXPECT_EQ(rig.view.texts[LogEdit], log().text());
}

}  // namespace
}  // namespace kvt::test
