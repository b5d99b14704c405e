// Closing the window or the port while work is in flight or a program is not
// saved: the question, both answers, and Enter that never closes.
#include <gtest/gtest.h>

#include "rig/make_step.h"
#include "rig/sim_rig.h"
#include "rig/temp_dir.h"

namespace kvt::test {
namespace {

const std::string kExitCaption = "退出";

std::string exitQuestion(const std::vector<std::string>& lines)
{
    std::string q;
    for (const std::string& l : lines) q += l + "\n";
    return q + "确定要退出吗？";
}

// @1 read and shown as a translation stage at 0.001 mm.
class Leaving : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.connect();
        rig.ctrl.records.ofAddress(1).stageType = StageKvtA;
        rig.choose(AddressList, 0);
        rig.advance(300);
        rig.view.messages.clear();
    }
    void jog(const std::string& travel)
    {
        rig.type(TravelEdit, travel);
        rig.press(JogButton);
        ASSERT_TRUE(rig.ctrl.engine.running());
    }
    // The answer given to the close question, and whether the window may close.
    bool closeAnswering(bool yes)
    {
        rig.view.questions.clear();
        rig.view.answers = {yes};
        return rig.ctrl.mayClose();
    }

    SimRig rig;
};

TEST_F(Leaving, NothingAtRiskClosesWithoutAQuestion)
{
    EXPECT_TRUE(rig.ctrl.mayClose());
    EXPECT_TRUE(rig.view.questions.empty());
}

// Each thing in flight names itself; No keeps the window, Yes lets it close.
TEST_F(Leaving, WorkInFlightAsksAndBothAnswersCount)
{
    struct Case {
        Operation op;
        std::string line;
    };
    const Case cases[] = {{Operation::RunningProgram, kAtRiskRun},
                          {Operation::Jogging, kAtRiskRun},
                          {Operation::Scanning, kAtRiskScan},
                          {Operation::ReadingParameters, kAtRiskRead},
                          {Operation::WritingParameters, kAtRiskWrite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        rig.ctrl.link.activeOperation = c.op;
        EXPECT_FALSE(closeAnswering(false));
        ASSERT_EQ(rig.view.questions.size(), 1u);
        EXPECT_EQ(rig.view.questions[0], std::make_pair(exitQuestion({c.line}), kExitCaption));
        EXPECT_TRUE(closeAnswering(true));
    }
}

TEST_F(Leaving, AJogOnTheLineAsksUntilItEnds)
{
    jog("5");
    rig.advance(200);
    EXPECT_FALSE(closeAnswering(false));
    EXPECT_EQ(rig.view.questions.at(0).first, exitQuestion({kAtRiskRun}));
    // The question changed nothing: the move goes on to its end.
    rig.advance(20000);
    EXPECT_EQ(rig.position(1), 10000);
    EXPECT_EQ(rig.view.lastMessage(), "方案执行完毕!");
    EXPECT_TRUE(closeAnswering(false));
    EXPECT_TRUE(rig.view.questions.empty());
}

TEST_F(Leaving, APulseTrainAsksUntilItsLastPulseIsDue)
{
    PulseSetDialog& dlg = rig.ctrl.pulseDialog;
    dlg.highMs = 500;
    dlg.lowMs = 500;
    dlg.pulseNumber = 20;  // 20 s of pulses
    dlg.send(pulseHighTime(1, dlg.highMs));
    // Three exchanges on the line (63 ms), then the 20 s train.
    rig.advance(20062);
    EXPECT_FALSE(closeAnswering(false));
    EXPECT_EQ(rig.view.questions.at(0).first, exitQuestion({kAtRiskPulse}));
    rig.advance(1);
    EXPECT_TRUE(closeAnswering(false));
}

TEST_F(Leaving, APulseTrainIsNamedBesideAScan)
{
    PulseSetDialog& dlg = rig.ctrl.pulseDialog;
    dlg.defaults();  // 20 pulses of 1 s
    dlg.send(pulseHighTime(1, dlg.highMs));
    rig.advance(300);  // the chain has its replies: the train goes on, the line is free
    ASSERT_FALSE(rig.ctrl.pulse.awaiting());
    rig.press(ScanButton);
    ASSERT_EQ(rig.ctrl.link.activeOperation, Operation::Scanning);
    EXPECT_FALSE(closeAnswering(false));
    EXPECT_EQ(rig.view.questions.at(0).first, exitQuestion({kAtRiskScan, kAtRiskPulse}));
}

TEST_F(Leaving, AProgramBuiltOrChangedSinceItsFileAsks)
{
    TempDir dir;
    rig.press(AddButton);
    rig.press(AddButton);
    const std::string unsaved = exitQuestion({"方案（2条命令）尚未保存，将会丢失。"});
    EXPECT_FALSE(closeAnswering(false));
    EXPECT_EQ(rig.view.questions.at(0).first, unsaved);
    EXPECT_TRUE(closeAnswering(true));

    // Saved (and kept): nothing is lost.
    rig.view.answers = {true, false};
    rig.view.files = {dir.file("prog")};
    rig.press(SaveButton);
    ASSERT_EQ(rig.ctrl.program.count(), 2u);
    EXPECT_TRUE(closeAnswering(false));

    // Changed after the save: asks again; loaded from the file: nothing to lose.
    rig.press(DeleteButton);
    EXPECT_FALSE(closeAnswering(false));
    EXPECT_EQ(rig.view.questions.at(0).first,
              exitQuestion({"方案（1条命令）尚未保存，将会丢失。"}));
    rig.view.files = {dir.file("prog.sc1")};
    rig.press(LoadButton);
    ASSERT_EQ(rig.ctrl.program.count(), 2u);
    EXPECT_TRUE(closeAnswering(false));

    // Cleared on purpose: nothing left to lose.
    rig.press(AddButton);
    rig.press(ClearButton);
    ASSERT_TRUE(rig.ctrl.program.empty());
    EXPECT_TRUE(closeAnswering(false));
}

TEST_F(Leaving, BothRisksAreNamedInOneQuestion)
{
    rig.ctrl.program.append(makeStep(1, 0, 19, 100));
    jog("5");  // a jog replaces the program with its own step
    rig.ctrl.program.append(makeStep(1, 0, 19, 100));
    EXPECT_FALSE(closeAnswering(false));
    EXPECT_EQ(rig.view.questions.at(0).first,
              exitQuestion({kAtRiskRun, "方案（2条命令）尚未保存，将会丢失。"}));
}

TEST_F(Leaving, DisconnectDuringARunAsksTheSameWay)
{
    jog("5");
    rig.advance(200);
    const std::string question = std::string(kAtRiskRun) + "\n确定要断开连接吗？";

    rig.view.answers = {false};
    rig.press(ConnectButton);
    ASSERT_EQ(rig.view.questions.size(), 1u);
    EXPECT_EQ(rig.view.questions[0], std::make_pair(question, std::string("断开连接")));
    EXPECT_TRUE(rig.port.isOpen());
    EXPECT_EQ(rig.view.texts[ConnectButton], "Disconnect");
    rig.advance(20000);
    EXPECT_EQ(rig.position(1), 10000);  // the run went on to its end

    // Idle again: Disconnect asks nothing.
    rig.view.questions.clear();
    rig.press(ConnectButton);
    EXPECT_TRUE(rig.view.questions.empty());
    EXPECT_FALSE(rig.port.isOpen());

    rig.view.select(PortList, 0);
    rig.press(ConnectButton);
    rig.choose(AddressList, 0);
    jog("5");
    rig.view.answers = {true};
    rig.press(ConnectButton);
    EXPECT_EQ(rig.view.questions.size(), 1u);
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_FALSE(rig.ctrl.engine.running());
}

TEST_F(Leaving, EnterReadsThePanelAndShowsItsMessageOnly)
{
    rig.type(TravelEdit, "abc");
    rig.ctrl.onEnter();
    EXPECT_EQ(rig.view.messages, std::vector<std::string>{"请键入一个数。"});
    EXPECT_EQ(rig.view.focus, TravelEdit);
    rig.type(TravelEdit, "12.5");
    rig.ctrl.onEnter();
    EXPECT_EQ(rig.ctrl.panel.travel, 12.5);
    EXPECT_FALSE(rig.view.closed);
    EXPECT_TRUE(rig.view.questions.empty());
}

}  // namespace
}  // namespace kvt::test
