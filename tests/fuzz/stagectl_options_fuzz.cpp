// Fuzz target: the command line of stagectl, and a line of its session.
//
// The input is the argument list, split at NUL bytes as argv would hold it.
// Parsing never throws; it gives either options or a usage error (2) or an
// unusable program file (1, run and estimate only) with a reason, the same
// twice over; and options it accepts hold values in the ranges their commands
// take. The same bytes, NULs read as blanks, are then one line of a session:
// its words split or refused with a reason, and a command it accepts keeps
// the session's global options and is no command of the command line only.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "serving/options.h"
#include "panel/panel.h"
#include "stage/stage_types.h"

namespace {

using kvt::cli::Command;
using kvt::cli::Options;

// Each argument is printed in its own quotes, so that an empty one or one holding blanks still
// shows in the report. The abort is what makes the fuzzer keep the input as a failure.
[[noreturn]] void fail(const char* what, const std::vector<std::string>& args)
{
    std::string line;
    for (const std::string& a : args) line += " '" + a + "'";
    std::fprintf(stderr, "stagectl options: %s:%s\n", what, line.c_str());
    std::abort();
}

// Both bounds are inclusive, and an option that was not given passes: these checks judge only
// values the parser stored.
bool inRange(const std::optional<int>& v, int lo, int hi)
{
    return !v || (*v >= lo && *v <= hi);
}

bool isNumber(const std::string& s)
{
    double v = 0;
    return kvt::parseDouble(s, v);
}

// Unlike isNumber, this takes an optional text and lets an absent one pass. The parsed value is
// dropped; only whether parseInt takes the text counts.
bool isInteger(const std::optional<std::string>& s)
{
    std::int64_t v = 0;
    return !s || kvt::parseInt(*s, v);
}

// Serves both the command line and a session's line, so its rules must hold for either parser. The
// arguments are used only for the report.
void checkAccepted(const Options& o, const std::vector<std::string>& args)
{
    // The list names the commands without an address; whatever is not named must carry one from 1
    // to 15. A new command that takes none has to be added here, or its address 0 aborts below.
    const bool takesAddress = o.command != Command::Ports && o.command != Command::Scan &&
                              o.command != Command::Run && o.command != Command::Estimate &&
                              o.command != Command::Session && o.command != Command::Stop &&
                              o.command != Command::Quit && o.command != Command::Status &&
                              o.command != Command::Plot && o.command != Command::Serve &&
                              o.command != Command::Mark && o.command != Command::Goto &&
                              o.command != Command::Marks && o.command != Command::Pattern &&
                              o.command != Command::Log;
    if (takesAddress && (o.address < 1 || o.address > 15)) fail("address", args);
    if (!takesAddress && o.address != 0) fail("address without ADDR", args);
    if (o.port.empty()) fail("empty port", args);
    if (o.bus.empty()) fail("no controllers on the simulated bus", args);
    // Written as a negated range so that a NaN, which fails every comparison, is caught as well.
    if (o.timeoutS && !(*o.timeoutS > 0 && *o.timeoutS <= 1e6)) fail("timeout", args);
    if (!inRange(o.row, 0, kvt::StageTypeCount - 1)) fail("stage row", args);
    if (!inRange(o.direction, 0, 1) || !inRange(o.speed, 1, 19)) fail("jog values", args);
    if (!isInteger(o.cycles) || !isInteger(o.delay) || !isInteger(o.ramp))
        fail("integer text", args);
    // An absent row compares unequal to the custom row, so without a row the step and unit must
    // both be empty, just as with a listed stage.
    if (o.row == kvt::StageOthers && !isNumber(o.step)) fail("custom step", args);
    if (o.row != kvt::StageOthers && (!o.step.empty() || !o.unit.empty()))
        fail("step and unit without the custom row", args);
    if (o.limits && !kvt::validLimits(*o.limits)) fail("limits that make no range", args);
    if (o.limits && o.command != Command::Limits) fail("limits outside the limits command", args);
    switch (o.command) {
        case Command::Jog:
            if (!isNumber(o.travel)) fail("travel", args);
            break;
        case Command::Run:
        case Command::Estimate: {
            // A file name whose extension gives no mode leaves the mode free; only a known
            // extension has to match it.
            const auto fromName = kvt::cli::modeOfExtension(o.file);
            if (fromName && *fromName != o.mode) fail("mode against the extension", args);
            break;
        }
        case Command::Write:
            if (!inRange(o.newAddress, 1, 15) || !inRange(o.startSpeed, 1, 19) ||
                !inRange(o.keySpeed, 1, 19) || !inRange(o.flags, 0, 255))
                fail("write values", args);
            if (o.microsteps && kvt::microstepCodeOf(*o.microsteps) < 0) fail("microsteps", args);
            break;
        case Command::Serve:
            // Another address than 127.0.0.1 only with a token.
            if (!o.listenAddress.empty() && (o.tokenFile.empty() || o.listenPort < 1 || o.listenPort > 65535))
                fail("listen without a token", args);
            // Port 0 passes here, while the listening port above has to be at least 1.
            if (o.tcpPort && (*o.tcpPort < 0 || *o.tcpPort > 65535)) fail("tcp port", args);
            break;
        case Command::Pulse:
            if (!isInteger(o.high) || !isInteger(o.low) || !isInteger(o.count))
                fail("pulse values", args);
            break;
        default:
            break;
    }
}

// The outcome is compared first, then a selection of the fields, with the simulated bus compared
// by its size alone.
bool same(const kvt::cli::ParseResult& a, const kvt::cli::ParseResult& b)
{
    if (a.exitCode != b.exitCode || a.error != b.error || a.options.has_value() != b.options.has_value())
        return false;
    // Both sides are known to agree on having options, so testing one is enough before both are
    // dereferenced.
    if (!a.options) return true;
    const Options& x = *a.options;
    const Options& y = *b.options;
    return x.command == y.command && x.address == y.address && x.port == y.port &&
           x.bus.size() == y.bus.size() && x.row == y.row && x.travel == y.travel &&
           x.file == y.file && x.mode == y.mode && x.flags == y.flags && x.high == y.high;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    std::string cur;
    for (std::size_t i = 0; i < size; ++i) {
        // A NUL closes the current argument even when it is empty: the bytes "a", NUL, NUL, "b"
        // give "a", "" and "b".
        if (data[i] == 0) {
            args.push_back(cur);
            cur.clear();
        } else {
            cur += static_cast<char>(data[i]);
        }
    }
    // The last argument needs no NUL after it, so "run" followed by a NUL gives "run" and an empty
    // argument. Empty input gives no arguments at all, not one empty one.
    if (size > 0) args.push_back(cur);

    const kvt::cli::ParseResult r = kvt::cli::parseOptions(args);
    if (r.options) {
        if (r.exitCode != 0 || !r.error.empty()) fail("options with an error", args);
        checkAccepted(*r.options, args);
    } else {
        if (r.error.empty()) fail("refused without a reason", args);
        if (r.exitCode != 2 && r.exitCode != 1) fail("exit status", args);
        // The word may stand anywhere among the arguments, since options can come before the
        // command.
        if (r.exitCode == 1 && std::find(args.begin(), args.end(), "run") == args.end() &&
            std::find(args.begin(), args.end(), "estimate") == args.end())
            fail("file error outside run and estimate", args);
    }
    // Parsing the same arguments again would show state carried over from the first parse.
    if (!same(r, kvt::cli::parseOptions(args))) fail("differs on a second parse", args);
    if (r.options && (r.options->command == Command::Stop || r.options->command == Command::Quit))
        fail("a session's command on the command line", args);

    std::string line(reinterpret_cast<const char*>(data), size);
    // The string was built with its size, so the NULs inside it are kept until they become blanks
    // here.
    std::replace(line.begin(), line.end(), '\0', ' ');
    std::string why;
    const auto words = kvt::cli::splitLine(line, why);
    if (!words) {
        if (why.empty()) fail("line refused without a reason", {line});
        return 0;
    }
    // Parsed once, when a line first gets this far, and then shared by later inputs. The result is
    // dereferenced unchecked, so parseOptions must go on accepting these fixed arguments.
    static const Options session = *kvt::cli::parseOptions({"--port", "/dev/ttyS9", "--json",
                                                            "--timeout", "3", "session"})
                                        .options;
    const kvt::cli::ParseResult l = kvt::cli::parseSessionCommand(*words, session);
    if (!l.options) {
        if (l.error.empty() || (l.exitCode != 1 && l.exitCode != 2)) fail("line error", *words);
        return 0;
    }
    const Options& o = *l.options;
    if (o.command == Command::Session || o.command == Command::Serve) fail("session or serve inside a session", *words);
    // The session was opened with --json and a timeout of 3, without verbose or yes, so an
    // accepted line must show exactly that: a line can neither drop the first two nor switch on
    // the others.
    if (o.port != session.port || !o.json || o.direct != session.direct || o.verbose || o.yes || o.timeoutS != session.timeoutS ||
        o.bus.size() != session.bus.size() || o.profilePath != session.profilePath)
        fail("a line changed the session's options", *words);
    checkAccepted(o, *words);
    return 0;
}
