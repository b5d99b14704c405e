#pragma once
// The commands of stagectl: each is the sequence of operator actions on the
// panel, performed through the core's own entries, and the outcome the panel
// reports for it.
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "cli/console_view.h"
#include "cli/options.h"
#include "panel/stage_ctrl.h"

namespace kvt::cli {

// What the front end gives a command to work with.
struct Session {
    StageCtrl& c;
    ConsoleView& view;        // the main window
    ConsoleView& paramView;   // the device parameter dialog
    ConsoleView& pulseView;   // the pulse dialog
    ConsoleView& customView;  // the custom stage dialog
    // Runs the event loop until `done` holds; false when it had to stop
    // first (time limit, Ctrl-C).
    std::function<bool(const std::function<bool()>& done)> waitUntil;
    std::string portName;  // as the port list shows it
    std::ostream& out;
    std::ostream& err;
};

class Commands {
public:
    Commands(Session& s, const Options& o);
    // The exit status: 0 success, 1 any other ending.
    int run();

private:
    int scan();
    int info();
    int stage();
    int jog();
    int runProgram();
    int write();
    int pulse();
    int aperture();

    bool connect();
    // Selects the address; true when its settings were read.
    bool select();
    bool applyStage(int row);
    // A click the window could make: false (and why) when the control is disabled.
    bool press(int ctl, const char* caption);
    bool choose(int ctl, int index, const std::string& what);
    bool type(int ctl, const std::string& text, const std::string& what);
    bool wait(const std::function<bool()>& done);
    bool shownSince(std::size_t from, const std::string& text) const;
    int fail(const std::string& why);

    bool answerParamDialog();
    bool answerPulseDialog();
    bool answerCustomDialog();

    Session& s_;
    const Options& o_;
    std::map<std::uint8_t, int> framesOf_;   // frames written, by letter
    std::map<std::uint8_t, int> repliesOf_;  // reply lines logged, by letter
    bool customAccepted_ = false;
    bool pulseStarted_ = false;  // 输出脉冲 sent the first frame
};

}  // namespace kvt::cli
