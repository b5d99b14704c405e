/*
 * Parses a command line, or one line of a session, into Options. A table describes each command's
 * words and options; one pass over the arguments sorts them into global options, command options
 * and positionals, and only then are the counts, the required options and the values checked.
 * Anything unacceptable throws Bad, which the two public entry points turn into an exit code and a
 * message. Session lines start from the options the session was opened with and may not change the
 * global ones. The same table also gives each command its printed name.
 */
#include "serving/options.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "serving/options_detail.h"
#include "panel/panel.h"
#include "sim/bus_config.h"
#include "stage/stage_types.h"

namespace kvt::cli {

namespace {

using namespace detail;

// Where a command may be given: a CommandLine one is refused inside a session, a Session one
// outside it.
enum class Where { Anywhere, CommandLine, Session };

// One row of the command table. The size of positionals is the least number of words accepted, and
// optional is how many more may follow. When optional is not zero, usage replaces the list of
// positionals in the error message.
struct CommandForm {
    const char* name;
    Command command;
    Where where;
    std::vector<const char*> positionals;
    std::set<std::string> options;  // command options taking a value
    std::set<std::string> required;
    std::size_t optional = 0;  // positionals that may follow the others
    const char* usage = "";    // how they read, when there are any
};

// Built once and kept for the whole run, so the row pointers parse takes from it stay valid. An
// option that the switch in parse reads with *opt(...) unchecked must be listed in its row's
// required set, as --travel and --high are; otherwise leaving it out would dereference null.
const std::vector<CommandForm>& commandForms()
{
    static const std::vector<CommandForm> forms = {
        {"ports", Command::Ports, Where::Anywhere, {}, {}, {}},
        {"scan", Command::Scan, Where::Anywhere, {}, {}, {}},
        {"info", Command::Info, Where::Anywhere, {"ADDR"}, {}, {}},
        {"stage", Command::Stage, Where::Anywhere, {"ADDR", "ROW"}, {"--step", "--unit"}, {}},
        {"jog",
         Command::Jog, Where::Anywhere,
         {"ADDR"},
         {"--travel", "--stage", "--dir", "--speed", "--cycles", "--delay", "--step", "--unit"},
         {"--travel"}},
        {"run", Command::Run, Where::Anywhere, {"FILE"}, {"--mode", "--cycles"}, {}},
        {"estimate", Command::Estimate, Where::Anywhere, {"FILE"}, {"--mode", "--cycles"}, {}},
        {"plot", Command::Plot, Where::CommandLine, {"FILE"}, {"--mode", "--cycles", "--out", "--size"}, {"--out"}},
        {"write",
         Command::Write, Where::Anywhere,
         {"ADDR"},
         {"--address", "--microsteps", "--ramp", "--start-speed", "--key-speed", "--flags"},
         {}},
        {"pulse",
         Command::Pulse, Where::Anywhere,
         {"ADDR"},
         {"--high", "--low", "--count"},
         {"--high", "--low", "--count"}},
        {"aperture", Command::Aperture, Where::Anywhere, {"ADDR"}, {}, {}},
        {"session", Command::Session, Where::CommandLine, {}, {}, {}},
        {"position", Command::Position, Where::Anywhere, {"ADDR"}, {}, {}, 1, "ADDR [confirm]"},
        {"zero", Command::Zero, Where::Anywhere, {"ADDR"}, {}, {}},
        {"reset", Command::Reset, Where::Anywhere, {"ADDR"}, {"--stage", "--step", "--unit"}, {}},
        {"limits", Command::Limits, Where::Anywhere, {"ADDR"}, {}, {}, 2, "ADDR [MIN MAX | off]"},
        {"status", Command::Status, Where::Anywhere, {}, {}, {}},
        {"serve", Command::Serve, Where::CommandLine, {}, {"--tcp", "--listen", "--token-file"}, {}},
        {"moveto", Command::MoveTo, Where::Anywhere, {"ADDR", "X"}, {}, {}},
        {"mark", Command::Mark, Where::Anywhere, {"NAME", "ADDR"}, {}, {}, 14, "NAME ADDR..."},
        {"goto", Command::Goto, Where::Anywhere, {"NAME"}, {"--mode"}, {}},
        {"marks", Command::Marks, Where::Anywhere, {}, {}, {}, 3, "[rename OLD NEW | delete NAME | export FILE | import FILE]"},
        {"pattern",
         Command::Pattern, Where::Anywhere,
         {"KIND"},
         {"--x", "--y", "--fast", "--dwell", "--passes", "--mode", "--speed", "--out"},
         {"--x", "--out"}},
        {"log", Command::Log, Where::Session, {"FILE"}, {}, {}},
        {"stop", Command::Stop, Where::Session, {}, {}, {}},
        {"quit", Command::Quit, Where::Session, {}, {}, {}},
    };
    return forms;
}


// `session`: the options a session was started with, for one of its lines.
Options parse(const std::vector<std::string>& args, const Options* session)
{
    Options o;
    if (session) {
        o.port = session->port;
        o.bus = session->bus;
        o.yes = session->yes;
        o.verbose = session->verbose;
        o.json = session->json;
        o.timeoutS = session->timeoutS;
        o.profilePath = session->profilePath;
        o.language = session->language;
        o.logCsv = session->logCsv;
    }
    // Keyed by option name and filled during the pass; the values are checked afterwards, when the
    // command and all its words are known.
    std::map<std::string, std::string> given;  // command options
    std::vector<std::string> positionals;
    const CommandForm* form = nullptr;
    // Tells a bus given here from a default or inherited one; both checks after the loop depend on
    // it.
    bool sawBus = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Steps i past the value, so the loop does not take it for a word of its own. Whatever
        // follows is accepted, even a word with a leading dash, so "--travel -5" works.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw Bad{2, a + " needs a value"};
            return args[++i];
        };
        // A session's port, bus and the like are settled when it starts, so its lines may not name
        // them, even with the same value.
        if (session && (kGlobalFlags.count(a) || kGlobalWithValue.count(a))) {
            throw Bad{2, a + " belongs before session, on stagectl's command line"};
        } else if (kGlobalFlags.count(a)) {
            (a == "--yes" ? o.yes : a == "--verbose" ? o.verbose : a == "--direct" ? o.direct : o.json) = true;
        } else if (kGlobalWithValue.count(a)) {
            const std::string v = value();
            if (a == "--port") {
                if (v.empty()) throw Bad{2, "--port needs a name"};
                o.port = v;
            } else if (a == "--bus") {
                std::string why;
                auto specs = sim::parseControllers(v, &why);
                if (!specs) throw Bad{2, "--bus: " + why};
                o.bus = *specs;
                sawBus = true;
            } else if (a == "--timeout") {
                double s = 0;
                // The upper bound of a million seconds also refuses an infinite timeout.
                if (!parseDouble(v, s) || s <= 0 || s > 1e6)
                    throw Bad{2, "--timeout must be a number of seconds above 0, not '" + v + "'"};
                o.timeoutS = s;
            } else if (a == "--log-csv") {
                if (v.empty()) throw Bad{2, "--log-csv needs a file name"};
                o.logCsv = v;
            } else if (a == "--lang") {
                if (v != "zh" && v != "en") throw Bad{2, "--lang takes zh or en, not '" + v + "'"};
                o.language = v;
            } else {
                // Only --profile is left at this point. Another name added to kGlobalWithValue
                // needs its own branch above, or its value would land in the profile path.
                o.profilePath = v;
            }
        } else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9') && a[1] != '.') {
            // Words such as "-5", "-.5" and a lone "-" do not come here; they are positionals,
            // which lets limits take negative ends and "-" for none. A command option has to come
            // after its command, because the command's row decides whether it is known.
            if (!form) throw Bad{2, "unknown option " + a};
            if (!form->options.count(a)) throw Bad{2, "unknown option " + a + " for " + form->name};
            if (given.count(a)) throw Bad{2, a + " given twice"};
            given[a] = value();
        } else if (!form) {
            // The first word that is neither an option nor an option's value names the command;
            // later ones are its positionals.
            for (const CommandForm& f : commandForms())
                if (a == f.name) form = &f;
            if (!form) throw Bad{2, "unknown command '" + a + "'"};
            if (session && form->where == Where::CommandLine)
                throw Bad{2, a + " cannot be given in a session"};
            if (!session && form->where == Where::Session)
                throw Bad{2, a + " is a command of a session (stagectl session)"};
            o.command = form->command;
        } else {
            positionals.push_back(a);
        }
    }
    if (!form) throw Bad{2, "no command given"};
    // For limits, with one fixed word and two optional ones, this accepts one to three words.
    if (positionals.size() < form->positionals.size() ||
        positionals.size() > form->positionals.size() + form->optional) {
        std::string want;
        for (const char* p : form->positionals) want += std::string(" ") + p;
        if (form->optional) want = std::string(" ") + form->usage;
        throw Bad{2, std::string(form->name) + " takes" + (want.empty() ? " no arguments" : want)};
    }
    // The words beyond the fixed ones: "limits 3 -5 5" leaves "-5" and "5" here.
    const std::vector<std::string> extra(positionals.begin() + static_cast<std::ptrdiff_t>(form->positionals.size()),
                                         positionals.end());
    for (const std::string& r : form->required)
        if (!given.count(r)) throw Bad{2, std::string(form->name) + " needs " + r};
    // A session line keeps the bus copied from the session; the default must not overwrite it.
    if (!sawBus && !session) o.bus = sim::defaultBus();
    // Checked after the loop so that --port and --bus may come in either order.
    if (sawBus && o.port != "sim") throw Bad{2, "--bus applies to the simulated bus (--port sim)"};

    // Null when the option was not given. The pointer leads into given, so it is good only until
    // parse returns.
    auto opt = [&](const char* name) -> const std::string* {
        auto it = given.find(name);
        return it == given.end() ? nullptr : &it->second;
    };

    // Covers the commands whose first word is ADDR. For mark the first word is NAME, so its
    // addresses are not checked here.
    if (form->positionals.size() >= 1 && std::string(form->positionals[0]) == "ADDR")
        o.address = integer("ADDR", positionals[0], 1, 15);

    switch (o.command) {
        case Command::Stage:
            o.row = integer("ROW", positionals[1], 0, StageTypeCount - 1);
            break;
        case Command::Jog:
            if (auto* v = opt("--stage")) o.row = integer("--stage", *v, 0, StageTypeCount - 1);
            // The required check above guarantees --travel, so opt cannot be null here.
            o.travel = *opt("--travel");
            checkNumber("--travel", o.travel);
            if (auto* v = opt("--dir")) o.direction = integer("--dir", *v, 0, 1);
            if (auto* v = opt("--speed")) o.speed = integer("--speed", *v, 1, 19);
            // Stores the text and checks that same text; the number itself is not kept.
            if (auto* v = opt("--cycles")) checkInteger("--cycles", *(o.cycles = *v));
            if (auto* v = opt("--delay")) checkInteger("--delay", *(o.delay = *v));
            break;
        case Command::Run:
        case Command::Estimate:
        case Command::Plot: {
            o.file = positionals[0];
            // The mode comes from the extension or from --mode. If both are there they must agree,
            // and if neither is, the command is refused rather than run in a guessed mode.
            const auto fromName = modeOfExtension(o.file);
            if (auto* v = opt("--mode")) {
                o.mode = modeNamed(*v);
                if (fromName && *fromName != o.mode)
                    throw Bad{2, "--mode " + *v + " does not fit the file " + o.file +
                                     " (its extension is for " + fileExtension(*fromName) + ")"};
            } else if (fromName) {
                o.mode = *fromName;
            } else {
                throw Bad{2, "cannot tell the run mode from the name " + o.file +
                                 " (.sc1 .. .sc4); give --mode"};
            }
            if (auto* v = opt("--cycles")) checkInteger("--cycles", *(o.cycles = *v));
            // Looked at while parsing, so a wrong name fails before the command starts. A folder
            // is refused too. The exit code is 1, since the command line itself is well formed;
            // misuse gives 2.
            struct stat st {};
            if (stat(o.file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                throw Bad{1, "cannot read the program file " + o.file};
            if (o.command == Command::Plot) {
                o.out = *opt("--out");
                // Everything from the last dot on must match exactly, so "plot.SVG" is refused, as
                // is a name without a dot.
                const auto dot = o.out.rfind('.');
                const std::string ext = dot == std::string::npos ? "" : o.out.substr(dot);
                if (ext != ".svg" && ext != ".png")
                    throw Bad{2, "--out must name a .svg or .png file, not '" + o.out + "'"};
                if (auto* v = opt("--size")) {
                    // "800x600" gives width 800 and height 600. In "800x600x2" the height part is
                    // "600x2", which is no integer and is refused.
                    const auto x = v->find('x');
                    if (x == std::string::npos) throw Bad{2, "--size must be WxH, not '" + *v + "'"};
                    o.width = integer("--size width", v->substr(0, x), 16, 10000);
                    o.height = integer("--size height", v->substr(x + 1), 16, 10000);
                }
            }
            break;
        }
        case Command::Write:
            if (auto* v = opt("--address")) o.newAddress = integer("--address", *v, 1, 15);
            if (auto* v = opt("--microsteps")) {
                o.microsteps = integer("--microsteps", *v, 1, 64);
                // The range check alone would let 3 through; a negative code marks a value that is
                // not one of the listed steps.
                if (microstepCodeOf(*o.microsteps) < 0)
                    throw Bad{2, "--microsteps must be one of 2 8 10 16 20 32 40 64, not " + *v};
            }
            if (auto* v = opt("--ramp")) checkInteger("--ramp", *(o.ramp = *v));
            if (auto* v = opt("--start-speed")) o.startSpeed = integer("--start-speed", *v, 1, 19);
            if (auto* v = opt("--key-speed")) o.keySpeed = integer("--key-speed", *v, 1, 19);
            if (auto* v = opt("--flags")) o.flags = flagsByte(*v);
            break;
        case Command::Reset:
            if (auto* v = opt("--stage")) o.row = integer("--stage", *v, 0, StageTypeCount - 1);
            break;
        case Command::Position:
            // Any other second word is an error rather than ignored, so a mistyped confirm is not
            // taken for a plain position query.
            if (!extra.empty() && extra[0] != "confirm")
                throw Bad{2, "position takes ADDR [confirm], not '" + extra[0] + "'"};
            o.confirm = !extra.empty();
            break;
        case Command::Limits:
            o.limits = limitsOf(extra);
            break;
        case Command::Serve:
            // A limit of the whole call would end serving in the middle of a client's command.
            if (o.timeoutS)
                throw Bad{2, "--timeout does not apply to serve: it serves until Ctrl-C or SIGTERM; a "
                             "client's own call through it takes --timeout"};
            if (auto* v = opt("--tcp")) o.tcpPort = integer("--tcp", *v, 0, 65535);  // 0: any free one
            if (auto* v = opt("--listen")) {
                // Split at the last colon, so an address that itself contains colons stays whole.
                // Port 0 is refused here, though --tcp takes it.
                const auto colon = v->rfind(':');
                if (colon == std::string::npos || colon == 0)
                    throw Bad{2, "--listen must be ADDR:PORT, not '" + *v + "'"};
                o.listenAddress = v->substr(0, colon);
                o.listenPort = integer("--listen port", v->substr(colon + 1), 1, 65535);
                const auto* f = opt("--token-file");
                if (!f) throw Bad{2, "--listen needs --token-file F: a client from another address must show its token"};
                o.tokenFile = *f;
            } else if (opt("--token-file")) {
                // Refused rather than ignored, so no one believes a token is in force when there
                // is no --listen address to ask for it.
                throw Bad{2, "--token-file belongs to --listen"};
            }
            break;
        case Command::MoveTo:
        case Command::Mark:
        case Command::Goto:
        case Command::Marks:
        case Command::Pattern:
        case Command::Log:
            // These commands share one parser, which gets the raw positionals and the same option
            // lookup.
            parseLabCommand(o, positionals, opt);
            break;
        case Command::Pulse:
            o.high = *opt("--high");
            o.low = *opt("--low");
            o.count = *opt("--count");
            checkInteger("--high", o.high);
            checkInteger("--low", o.low);
            checkInteger("--count", o.count);
            break;
        default:
            break;
    }
    // Runs after the switch because the row may come from ROW or from --stage. This row needs both
    // its step and its unit from the user; with any other row, giving either one is an error.
    if (o.row == StageOthers) {
        const std::string* step = opt("--step");
        const std::string* unit = opt("--unit");
        if (!step || !unit) throw Bad{2, "stage type 12 needs --step VALUE and --unit TEXT"};
        checkNumber("--step", *step);
        o.step = *step;
        o.unit = *unit;
    } else if (opt("--step") || opt("--unit")) {
        throw Bad{2, "--step and --unit belong to stage type 12"};
    }
    return o;
}

}  // namespace

const std::set<std::string> kGlobalWithValue = {"--port", "--bus", "--timeout", "--profile", "--lang",
                                                "--log-csv"};
// In parse the last arm of the flag chain is --json, so a new flag added here without its own arm
// would switch on JSON output.
const std::set<std::string> kGlobalFlags = {"--yes", "--verbose", "--json", "--direct"};

// Gives the run mode that a program file's extension stands for, or nothing when the name has no
// such extension.
std::optional<RunMode> modeOfExtension(const std::string& path)
{
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    // A dot before the last slash belongs to a folder: "runs.sc2/plan" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    // As the panel names its files: ".SC1" is not a program extension.
    const std::string ext = path.substr(dot);
    for (RunMode m : {RunMode::Sequential, RunMode::Sync2, RunMode::Sync3, RunMode::Sync4})
        if (ext == fileExtension(m)) return m;
    return {};
}

// Bad is caught here, so callers read exitCode and error instead of handling it. After a failure
// options keeps its defaults, because parse threw before returning anything.
ParseResult parseOptions(const std::vector<std::string>& args)
{
    ParseResult r;
    try {
        r.options = parse(args, nullptr);
    } catch (const Bad& b) {
        r.exitCode = b.code;
        r.error = b.why;
    }
    return r;
}

// The same for one line of a session, whose own options supply the port, bus, timeout and other
// settings that the line cannot give.
ParseResult parseSessionCommand(const std::vector<std::string>& words, const Options& session)
{
    ParseResult r;
    try {
        r.options = parse(words, &session);
    } catch (const Bad& b) {
        r.exitCode = b.code;
        r.error = b.why;
    }
    return r;
}

// Searches the table parse uses, so the name printed is the one typed. A command without a row
// gives an empty string, not null.
const char* commandName(Command c)
{
    for (const CommandForm& f : commandForms())
        if (f.command == c) return f.name;
    return "";
}

}  // namespace kvt::cli
