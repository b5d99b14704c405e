#pragma once
// The command line of stagectl: global options, one command and its
// arguments. Parsing checks the form of every value; ranges the panel itself
// checks (travel, cycles, delay, ramp, pulse times) are left to the panel.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "program/motion_program.h"
#include "sim/controller.h"
#include "stage/axis_position.h"

namespace kvt::cli {

enum class Command {
    Ports, Scan, Info, Stage, Jog, Run, Write, Pulse, Aperture, Estimate,
    Plot,                           // the command line only, before any port
    Session,                        // the command line only
    Position, Zero, Reset, Limits, Status,
    Stop, Quit,  // in a session only
    Serve,       // the command line only
    MoveTo, Mark, Goto, Marks, Pattern,
    Log,  // in a session only
};

struct Options {
    // Global.
    std::string port = "sim";
    std::vector<sim::ControllerSpec> bus;  // the simulated bus's controllers
    bool yes = false;
    bool verbose = false;
    bool json = false;  // one JSON object a line
    std::optional<double> timeoutS;
    std::string profilePath;  // empty: the window's profile file
    std::string language = "zh";  // --lang: the panel's messages, zh or en
    bool direct = false;  // never through a panel that serves the port
    std::string logCsv;   // --log-csv: every end of move appended to this file

    Command command = Command::Ports;
    int address = 0;  // ADDR, 1..15

    // stage, and jog --stage; --step and --unit for the custom row.
    std::optional<int> row;
    std::string step;
    std::string unit;

    // jog
    std::string travel;  // typed into the travel field as given
    std::optional<int> direction;
    std::optional<int> speed;
    std::optional<std::string> cycles;  // also run
    std::optional<std::string> delay;

    // run
    std::string file;
    RunMode mode = RunMode::Sequential;

    // write
    std::optional<int> newAddress;
    std::optional<int> microsteps;
    std::optional<std::string> ramp;
    std::optional<int> startSpeed;
    std::optional<int> keySpeed;
    std::optional<int> flags;

    // pulse, typed into the dialog's fields as given
    std::string high, low, count;

    // position ADDR confirm
    bool confirm = false;
    // limits: what to set (none at all for off); nothing: show them
    std::optional<TravelLimits> limits;

    // serve: TCP on 127.0.0.1; another address only with a token file
    std::optional<int> tcpPort;
    std::string listenAddress;
    int listenPort = 0;
    std::string tokenFile;

    // moveto ADDR X: the target as typed
    std::string target;
    // mark NAME ADDR..., goto NAME
    std::string name;
    std::vector<int> addresses;
    // marks [rename OLD NEW | delete NAME | export FILE | import FILE]: the words after marks
    std::vector<std::string> marksWords;
    // pattern KIND --x A:START:STEP:COUNT [--y ...] [--fast x|y] [--dwell MS] [--passes N]
    //         [--mode M] --out FILE (also plot's --out)
    std::string patternKind;  // line, raster or serpentine
    std::string axisX, axisY;
    std::string fast = "x";
    std::string dwell = "0";
    std::string passes = "1";
    // log FILE | off (a session's)
    std::string logFile;

    // plot: the picture's file (.png or .svg) and its size in pixels
    std::string out;
    int width = 1200;
    int height = 700;
};

struct ParseResult {
    std::optional<Options> options;
    int exitCode = 0;   // 2 for a usage error, 1 for a file that cannot be used
    std::string error;  // what was wrong, for standard error
};

ParseResult parseOptions(const std::vector<std::string>& args);

// A line of a session: its words, split at blanks; '...' and "..." hold
// blanks, and \" or \\ inside "..." stand for the character. No words for a
// blank line or a comment (# first). Nothing, and why, for an open quote or
// a word that holds a NUL byte.
std::optional<std::vector<std::string>> splitLine(const std::string& line, std::string& why);
// One command of a session: the words of the one-shot command, or position,
// zero, stop, quit; the global options stay those the session was started with.
ParseResult parseSessionCommand(const std::vector<std::string>& words, const Options& session);

// The word of a command, as typed.
const char* commandName(Command c);

extern const char* const kUsage;
// The options before the command: those that take a value, and the flags.
extern const std::set<std::string> kGlobalWithValue;
extern const std::set<std::string> kGlobalFlags;

// The mode a program file's extension stands for (.sc1 .. .sc4).
std::optional<RunMode> modeOfExtension(const std::string& path);

}  // namespace kvt::cli
