#pragma once
// The commands of stagectl: each is the sequence of operator actions on the
// panel, performed through the core's own entries, and the outcome the panel
// reports for it.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "serving/console_view.h"
#include "serving/options.h"
#include "serving/output.h"
#include "panel/stage_ctrl.h"

namespace kvt::cli {

// What the front end gives a command to work with.
struct Frontend {
    StageCtrl& c;
    ConsoleView& view;        // the main window
    ConsoleView& paramView;   // the device parameter dialog
    ConsoleView& pulseView;   // the pulse dialog
    ConsoleView& customView;  // the custom stage dialog
    // Runs the event loop until `done` holds; false when it had to stop
    // first (time limit, Ctrl-C).
    std::function<bool(const std::function<bool()>& done)> waitUntil;
    // Why the last waitUntil stopped early ("gave up after 3 s").
    std::function<std::string()> whyWaitEnded;
    std::string portName;  // as the port list shows it
    bool verbose = false;  // every frame written is printed too
    // `ports`: the names the port list offers.
    std::function<std::vector<std::string>()> portNames;
    Output& out;
    std::ostream& err;
    // A one-shot command says why it failed on standard error; a session
    // says it in the command's status line.
    bool failuresOnStderr = true;
    // Once, when the port first opened for a command: the call now owns the line.
    std::function<void()> portOpened{};
};

// `estimate FILE`: the run's duration and each address's net travel, from the
// program file and the addresses' time factors. 0, or 1 / 2 (usage) and why.
int estimateProgram(const Options& o, const TimeFactors& factors, Output& out, std::string& why);
// `ports`: the names, one a line.
void listPorts(const std::vector<std::string>& names, Output& out);

// Answered from what the panel keeps, with no frame on the line, so that a
// served client may ask while another holds the line.
void reportPosition(const StageCtrl& c, Output& out, int address, bool printed);
// `line`: what the line does ("idle", "running", ...), as the caller names it.
void reportStatus(const StageCtrl& c, Output& out, const std::string& line);
void reportLimits(const StageCtrl& c, Output& out, int address);
// `marks`: each named position, a line each.
void reportMarks(const StageCtrl& c, Output& out);
std::string lineWord(const StageCtrl& c);

class Commands {
public:
    explicit Commands(Frontend& s);
    // One command, from the port's connection to the panel's outcome: 0
    // success, 1 any other ending, 2 for values the panel cannot take. The
    // panel keeps what it learned for the next command.
    int run(const Options& o);
    // Why the last command did not succeed: the reason the front end found,
    // else the panel's last message.
    const std::string& failure() const { return failure_; }
    // Stop: a run or jog going on ends after what is on the line, a scan at
    // once, and the command going on, if any, presses nothing more.
    void stop();
    // Opens the port as the first command would; false, and failure(), when it cannot.
    bool open();
    // No run and no exchange goes on.
    bool idle() const;
    // A run, jog or scan goes on, which stop() ends rather than cuts off.
    bool stoppable() const;

private:
    int carryOut(Command command);
    int scan();
    int info();
    int stage();
    int jog();
    int moveTo();  // move_to_command.cpp
    int runProgram();
    int write();
    int pulse();
    int aperture();
    int estimate();
    int position();
    int zero();
    int reset();
    int limits();
    int status();
    int positionLog();  // a session's log FILE | off
    int mark();   // mark_commands.cpp
    int goTo();
    int marks();
    // The position the panel keeps for ADDR, as a result of the command.
    void showPosition(int address, bool printed);

    bool connect();
    // Selects the address; true when its settings were read.
    bool select();
    bool applyStage(int row);
    // A click the window could make: false (and why) when the control is disabled.
    bool press(int ctl, const char* caption);
    bool choose(int ctl, int index, const std::string& what);
    bool type(int ctl, const std::string& text, const std::string& what);
    // A value the command does not give: the one a fresh panel has, never
    // what the operator (or an earlier command) left in the field. A control
    // that is off keeps its own (the delay in a synchronized mode).
    bool typeOwn(int ctl, const std::optional<std::string>& given, const std::string& fresh,
                 const std::string& what);
    // Every field the command typed or chose as it was before the command.
    void putFieldsBack();
    bool wait(const std::function<bool()>& done);
    bool shownSince(std::size_t from, const std::string& text) const;
    int fail(const std::string& why);

    bool answerParamDialog();
    bool answerPulseDialog();
    bool answerCustomDialog();

    Frontend& s_;
    const Options* o_ = nullptr;  // the command being carried out
    std::string failure_;
    bool stopped_ = false;
    int scanStoppedAt_ = 0;  // the address the scan probed when stop ended it
    Panel::Kept kept_;        // the fields as the command found them
    std::set<int> touched_;   // the fields it typed into or chose
    std::map<std::uint8_t, int> framesOf_;   // frames written, by letter
    std::map<std::uint8_t, int> repliesOf_;  // reply lines logged, by letter
    bool customAccepted_ = false;
    bool pulseStarted_ = false;  // 输出脉冲 sent the first frame
};

}  // namespace kvt::cli
