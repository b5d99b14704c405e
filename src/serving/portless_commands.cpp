/*
 * Answers the commands that need no open port: the estimate of a program file's run time and
 * travel, and the list of port names. The estimate reads the file, checks the cycles and whether
 * the run would start, and only then computes; a failure returns a code with its reason in why.
 * Some results have an empty line, so they appear only where results are gathered for the end of
 * the command.
 */
#include "serving/commands.h"

#include <cstdio>

#include "program/program_file.h"
#include "program/run_checks.h"
#include "program/run_estimate.h"

namespace kvt::cli {

// ---- Without a port.

int estimateProgram(const Options& o, const TimeFactors& factors, Output& out, std::string& why)
{
    ProgramFileContent content;
    if (const auto bad = readProgramFile(o.file, content)) {
        why = fill(kProgramLoadFailed, o.file, *bad);
        return 1;
    }
    if (content.steps.empty()) {
        why = fill(kProgramFileEmpty, o.file);
        return 1;
    }
    // std::stol throws on text that is not a number, so the form must have been checked before.
    // One cycle when none are given.
    const long cycles = o.cycles ? std::stol(*o.cycles) : 1;
    if (cycles < 1 || cycles > 10000) {
        why = "--cycles takes 1..10000";
        return 2;
    }
    // No estimate of a run that would not start.
    if (auto refused = runRefusal(content.steps, o.mode, static_cast<std::size_t>(cycles))) {
        why = std::move(*refused);
        return 1;
    }
    const RunEstimate e =
        estimateRun(content.steps, o.mode, static_cast<std::size_t>(cycles), factors);
    // Tested before totalUs is used.
    if (e.beyondRange()) {
        // 3600000000 is the microseconds in an hour; the division drops a part hour.
        why = "the run would last longer than " +
              std::to_string(RunEstimate::kLongestUs / 3600000000) + " hours; no estimate";
        return 1;
    }
    // Rounds to the nearest millisecond, a half going up: 1499 us gives 1 ms, 1500 us gives 2 ms.
    const std::int64_t ms = e.totalUs / 1000 + (e.totalUs % 1000 >= 500 ? 1 : 0);
    char duration[64];
    // 3723005 ms prints as 1:02:03.005. Hours are not wrapped at 24.
    std::snprintf(duration, sizeof duration, "%lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    out.value("steps", static_cast<std::int64_t>(content.steps.size()),
              "steps: " + std::to_string(content.steps.size()) + " x " + std::to_string(cycles) +
                  " cycles");
    out.value("cycles", static_cast<std::int64_t>(cycles), "");
    out.value("duration", std::string(duration), std::string("duration: ") + duration);
    out.value("duration-ms", ms, "");
    std::map<int, double> travel;
    std::string lines;
    for (const auto& [address, t] : e.netTravel) {
        // As the JSON shows it: 15 digits, whatever the size.
        char number[32];
        std::snprintf(number, sizeof number, "%+.15g", t);
        char name[8];
        // The text names the address by one hex digit, 10 as @A, while the map keeps 10 as its
        // key.
        std::snprintf(name, sizeof name, "@%X", address & 0x0F);
        lines += (lines.empty() ? "" : "\n") + std::string("travel ") + name + ": " + number;
        travel[address & 0x0F] = t;
    }
    out.value("travel", travel, lines);
    return 0;
}

void listPorts(const std::vector<std::string>& names, Output& out)
{
    std::string lines;
    for (const std::string& name : names) lines += (lines.empty() ? "" : "\n") + name;
    // With no names the list is still kept as an empty result, but plain text prints nothing.
    out.value("ports", names, lines);
}

}  // namespace kvt::cli
