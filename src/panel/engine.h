#pragma once
// The program execution engine: runs the motion program step by step,
// driven by replies and by the run timer.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/reply_deadline.h"
#include "base/run_mode.h"
#include "link/frame.h"
#include "link/reply_assembler.h"
#include "panel/enabling.h"
#include "panel/motion_guard.h"
#include "panel/move_ends.h"
#include "panel/run_progress.h"
#include "panel/sync_group.h"
#include "stage/axis_position.h"
#include "stage/move_timing.h"

namespace kvt {

class ActivityLog;
class AddressRecords;
class Buttons;
class Clock;
class Line;
class MotionProgram;
class Pacer;
class Panel;
class ProgramDesk;
class Screen;
class View;
struct LinkState;
struct ProgramState;
struct ProgramStep;

// What a controller last acknowledged, so that values it already holds are
// not sent again.
struct SentSetting {
    bool valid = false;
    std::uint8_t direction = 0;
    std::uint8_t speedIndex = 0;
    std::array<std::uint8_t, 4> pulseBytes{};
};

class Engine {
public:
    Engine(Line& line, LinkState& link, Clock& clock, Pacer& pacer, Screen& screen, View& view,
           Buttons& buttons, Panel& panel, ActivityLog& log, ProgramDesk& desk,
           AddressRecords& records, MoveEnds& ends, MoveIntents& intents);

    // Button 1010: the operator's program, in the chosen mode.
    void run();
    // A jog or a stage reset: its own plan, one step after another, with the
    // same frames, deadlines and Stop. The operator's program is neither
    // run, added to nor emptied; the counters show the plan while it runs.
    // A move to or a go to goes once whatever the cycles field says (a go to
    // as one synchronized group in `mode`), and its end shows `doneText`
    // rather than the run's box when there is one.
    void runManual(const MotionProgram& plan, MoveKind kind, const std::string& doneText = {},
                   RunMode mode = RunMode::Sequential);
    void runManual(const MotionProgram& plan, bool jog)
    {
        runManual(plan, jog ? MoveKind::Jog : MoveKind::StageReset);
    }
    // The runs started from now on are a served client's (empty: the operator's).
    void actFor(std::string client) { client_ = std::move(client); }
    // A frame of the run could not be written: the run ends at once, nothing
    // half started stays behind, and the program is what it was before.
    void abandon();
    // Button 停止: no frame after what is on the line now. A sequential step
    // whose start went out ends first; a synchronized group whose members are
    // being armed is started and ends first, so that no controller is left
    // armed; a chain half sent is not completed.
    void stop();
    bool stopping() const { return stopping_; }
    // While a stop waits for the move on the line to end: whose move, and
    // about how long it still takes as its address's time factor says.
    struct StopWait {
        std::uint8_t address = 0;
        std::int64_t leftMs = 0;
    };
    std::optional<StopWait> stopWait() const;

    // Replies, called by the dispatch.
    void onDirectionAck(const Reply& r);
    void onSpeedAck(const Reply& r);
    void onPulsesAck(const Reply& r);
    void onStartAck(const Reply& r);
    void onEndOfMove(const Reply& r);      // 'k' or 'm' that is not a restart notice
    void onRestart(std::uint8_t address);  // that controller reported a restart

    void onRunTimer();       // tick of timer 1
    void onReplyDeadline();  // the awaited reply did not come in time
    void onLinkClosed();     // the port was closed: no run goes on
    // A controller's settings are no longer known (it restarted, or another
    // controller took its address).
    void forgetSent(std::uint8_t address);
    // A restart notice, whoever holds the line: a move of that controller
    // will not be seen to end.
    void onRestartNotice(std::uint8_t address) { lostMove(address, PositionDoubt::Restarted); }
    // Shutdown: moves still under way end unseen, and no end that comes
    // later is theirs.
    void onShutdown()
    {
        lostMoves(PositionDoubt::Interrupted);
        lateMove_.fill(false);
    }

    // The line is free again after a run, or an exchange the restart of a
    // controller cut short: the buttons follow `buttons`.
    void release(PanelEvent buttons) { leaveRun(buttons); }

    bool running() const { return running_; }
    // The run in progress is a jog's.
    bool jogging() const { return running_ && manual_ && kind_ == MoveKind::Jog; }
    // The run in progress is a move to.
    bool movingTo() const { return running_ && manual_ && kind_ == MoveKind::MoveTo; }
    // The run in progress is a stage reset's.
    bool resetting() const { return running_ && manual_ && kind_ == MoveKind::StageReset; }
    // How the line is used: the run's mode while one goes on (asked for
    // every received byte).
    RunMode mode() const { return running_ ? mode_ : chosenMode_; }
    // The buttons of a run that ended early: those of an empty program when
    // nothing is left to run again.
    PanelEvent earlyEnd() const;
    const RunProgress& progress() const { return progress_; }
    // Each address's moves as timed on the line, and its time factor.
    const MoveTiming& timing() const { return timing_; }
    // The controller at `address` was started and has not reported its end.
    bool moving(std::uint8_t address) const;
    // From the moment its move was told (before the step's first frame) to
    // its end, or a move of a run that ended is still followed to its end.
    bool underWay(std::uint8_t address) const
    {
        return address >= 1 && address <= 15 && (told_[address] || lateMove_[address]);
    }
    // Steps of the whole run: the program once per cycle.
    std::size_t totalSteps() const;
    // The plan step that run step i carries out.
    const ProgramStep& runStep(std::size_t i) const;
    // The program was cleared or emptied by a mode change: no group is armed
    // or done any more.
    void resetGroupFlags() { clearAxes(); }
    bool syncWatch() const { return syncWatch_; }
    std::uint32_t syncTimeoutMs() const { return syncTimeoutMs_; }
    // What a controller holds as far as the engine knows (never valid outside 1..15).
    const SentSetting& sent(std::uint8_t address) const
    {
        return address >= 1 && address <= 15 ? sent_[address] : sent_[0];
    }

private:
    // ---- The run (engine.cpp)
    void start(const MotionProgram& plan, RunMode mode);
    bool checkProgram();
    // Takes the cycles of the panel for this run; false (with its message)
    // when the run's step count does not fit the counters.
    bool takeCycles();
    // The cycles this run goes: the panel's, or one for a move to.
    int cyclesAsked() const;
    void finishSequentialStep();
    // A stop that waits for a move: Stop goes off, and the log says what it waits for.
    void announceStopping();

    // ---- How a run ends (engine_end.cpp)
    // Every end stops the reply deadline and the group watch;
    // the rest is each end's own, and its order around the box matters: a box
    // lets replies and ticks through while it is open.
    enum class RunEnd {
        CompletedSequential,    // every step done: the program goes
        CompletedSynchronized,  // likewise, with the log scrolled to its end
        Aborted,                // `why` is the box; the program stays and can be run again
        Stopped,                // by the operator after `done` steps; the log and a box say so
        Abandoned,              // a frame could not be written: the program is what it was
        Restarted,              // a controller restarted: the dispatch shows the box
        LinkClosed,             // the port was closed
    };
    void finish(RunEnd how, const std::string& why = {}, std::size_t done = 0);
    // An aborted or stopped run leaves the program as it was, run once, and
    // the buttons follow it. True when the counters went back to the program.
    bool leaveEarly();
    void leaveRun(PanelEvent buttons);
    // The program is run once again, as it was before the run.
    void forgetCycles();
    // After a manual move the counters and the log show the program again.
    bool showProgramAgain();
    // The program's counters and listing, as the operator wrote it.
    void showProgram();
    // A move that went on after its run ended still moves the stage; run step i started it.
    void rememberUnfinished(std::uint8_t address, double travel, std::size_t i);
    // The position of `address` after its move of run step i ended, to whoever is told.
    void tellEnd(std::uint8_t address, const RunCause& cause, std::size_t i, std::size_t steps);
    // Every move whose end is awaited, in the run or after it, will not be
    // seen to end: those positions become unknown.
    void lostMoves(PositionDoubt why);
    // That address's move, if one is awaited.
    void lostMove(std::uint8_t address, PositionDoubt why);
    // The start whose end is awaited, unless it is `except`'s.
    void rememberAwaitedMove(std::uint8_t except);

    // ---- The chain of a step (engine_chain.cpp)
    // The step at currentStep, or null when there is none to send; a step no
    // controller could carry out ends the run.
    const ProgramStep* stepToSend();
    // Before the first frame of a step, or of a synchronized group: the moves
    // it makes are told to `intents_`. False when they may not go out (the
    // run has ended).
    bool tellIntent();
    void sendADir();
    void sendASpeed();
    void sendAPulse();
    void sendGo();
    void sendGoFlag();
    void afterPulses();
    void sendTraced(const Payload& p, const char* note);
    // The direction, speed or pulses acknowledgement of the chain.
    void onSettingAck(std::uint8_t letter, std::uint8_t from);
    // True (and the wait is over) when the reply being handled is the one
    // the run waits for.
    bool awaited(std::uint8_t letter, std::uint8_t from);
    // A move's end came: timed unless the run is stopping.
    void timeEnd(std::uint8_t from);

    // ---- Synchronized groups (engine_sync.cpp)
    void launchGroup();
    // A member's end of move.
    void onMemberEnd(std::uint8_t from);
    // Members whose moves go on after the run ended, but `except`'s.
    void rememberMovingMembers(std::uint8_t except);
    void timeOut();
    // Every member of the moving group reported its end: the next group goes.
    void endGroupIfDone();
    void stopBrokenGroup();
    void clearAxes();
    int groupN() const;
    // The run step of the moving group that moves member k.
    std::size_t memberStep(int k) const;

    Line& line_;
    LinkState& link_;
    Clock& clock_;
    Pacer& pacer_;
    Screen& screen_;
    View& view_;
    Buttons& buttons_;
    Panel& panel_;
    ActivityLog& log_;
    ProgramDesk& desk_;
    AddressRecords& records_;
    MoveEnds& ends_;
    MoveIntents& intents_;
    std::size_t toldStep_ = 0;  // the run step whose moves were told last, from 1
    std::array<bool, 16> told_{};  // told and not yet seen to end
    MoveTiming timing_{records_};
    MotionProgram& program_;  // the operator's
    ProgramState& state_;
    bool running_ = false;
    bool stopping_ = false;
    MoveKind kind_ = MoveKind::Run;  // which manual move, while manual_
    std::string doneText_;           // a move to's box at its end
    bool manual_ = false;
    const MotionProgram* plan_ = nullptr;  // what the run carries out
    RunMode mode_ = RunMode::Sequential;
    const RunMode& chosenMode_;  // the operator's choice of mode
    RunProgress progress_;
    std::size_t cycles_ = 1;
    // Travel of a move that was still under way when its run ended.
    std::array<double, 16> lateTravel_{};
    std::array<bool, 16> lateMove_{};
    std::array<bool, 16> lateReset_{};  // the late move is a stage reset
    // What started each late move, for the record of its end.
    struct LateStart {
        RunCause cause;
        std::size_t step = 0, steps = 0;
    };
    std::array<LateStart, 16> lateStart_{};
    RunCause cause_;      // the run's
    std::string client_;  // whom the next run is for

    ReplyDeadline reply_;  // the reply the run waits for now
    std::array<SentSetting, 16> sent_{};

    SyncGroup group_;
    std::uint32_t syncTimeoutMs_ = 0;
    std::uint32_t syncGoTick_ = 0;
    bool syncWatch_ = false;
};

// "正在停止：等待@1当前移动结束（约0:00:13）"
std::string stoppingText(const Engine::StopWait& w);
// "正在停止，@1还需约0:00:13", where room is short.
std::string stoppingShortText(const Engine::StopWait& w);

}  // namespace kvt
