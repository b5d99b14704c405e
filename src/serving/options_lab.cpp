/*
 * Turns the words and options of moveto, mark, goto, marks, pattern and log into fields of
 * Options, in one switch on the command already set there. A value of the wrong form ends the call
 * by throwing Bad, which can leave the Options half filled. Required words and options are read
 * without a test that they are there, so the caller has to settle that first. A pattern's axes,
 * dwell and passes stay text, and writePattern parses them again.
 */
#include <set>
#include <utility>

#include "base/numbers.h"
#include "serving/options_detail.h"
#include "serving/pattern_command.h"

namespace kvt::cli::detail {

void parseLabCommand(Options& o, const std::vector<std::string>& positionals, const OptionValue& opt)
{
    switch (o.command) {
        case Command::MoveTo:
            // X is word 1 because word 0 is ADDR, which is not read here.
            o.target = positionals[1];
            checkNumber("X", o.target);
            break;
        case Command::Mark:
            o.name = positionals[0];
            if (o.name.empty()) throw Bad{2, "mark needs a NAME"};
            for (std::size_t i = 1; i < positionals.size(); ++i) {
                // Addresses keep the order typed. For "mark home 1 2 1" the loop stores 1 and 2,
                // then throws at the last word.
                const int a = integer("ADDR", positionals[i], 1, 15);
                for (int seen : o.addresses)
                    if (seen == a) throw Bad{2, "ADDR " + positionals[i] + " given twice"};
                o.addresses.push_back(a);
            }
            break;
        case Command::Goto:
            o.name = positionals[0];
            if (auto* v = opt("--mode")) o.mode = modeNamed(*v);
            break;
        case Command::Marks: {
            o.marksWords = positionals;
            if (positionals.empty()) break;
            const std::string& verb = positionals[0];
            // The count includes the verb: rename OLD NEW makes 3, delete NAME makes 2. An unknown
            // verb gives 0 and is refused whatever follows it.
            const std::size_t want = verb == "rename" ? 3 : verb == "delete" || verb == "export" || verb == "import" ? 2 : 0;
            if (want == 0 || positionals.size() != want)
                throw Bad{2, "marks takes nothing, rename OLD NEW, delete NAME, export FILE or import FILE"};
            break;
        }
        case Command::Pattern: {
            o.patternKind = positionals[0];
            if (o.patternKind != "line" && o.patternKind != "raster" && o.patternKind != "serpentine")
                throw Bad{2, "pattern takes line, raster or serpentine, not '" + o.patternKind + "'"};
            o.axisX = *opt("--x");
            if (auto* v = opt("--y")) o.axisY = *v;
            if (o.patternKind == "line" && !o.axisY.empty()) throw Bad{2, "a line takes --x only"};
            if (o.patternKind != "line" && o.axisY.empty()) throw Bad{2, o.patternKind + " needs --y"};
            // The parsed axes are dropped; this only makes a bad one a usage error. An empty --y
            // is skipped, as one not given.
            for (const auto& [name, value] : {std::pair{"--x", &o.axisX}, std::pair{"--y", &o.axisY}})
                if (!value->empty() && !parsePatternAxis(*value))
                    throw Bad{2, std::string(name) + " must be ADDR:START:STEP:COUNT (ADDR 1..15, COUNT 1 or more), not '" +
                                     *value + "'"};
            if (auto* v = opt("--fast")) {
                if (*v != "x" && *v != "y") throw Bad{2, "--fast takes x or y, not '" + *v + "'"};
                if (*v == "y" && o.axisY.empty()) throw Bad{2, "--fast y needs --y"};
                o.fast = *v;
            }
            // The assignment yields the stored string, so what is checked is what is kept.
            if (auto* v = opt("--dwell")) checkInteger("--dwell", o.dwell = *v);
            if (auto* v = opt("--passes")) checkInteger("--passes", o.passes = *v);
            if (auto* v = opt("--speed")) o.speed = integer("--speed", *v, 1, 19);
            o.out = *opt("--out");
            // The file's extension names its run mode, as run reads it; a name
            // without one gets the mode's.
            const auto fromName = modeOfExtension(o.out);
            if (auto* v = opt("--mode")) {
                // The mode's own extension is added on writing, so a name with no known extension
                // fits whatever mode is given.
                o.mode = modeNamed(*v);
                if (fromName && *fromName != o.mode)
                    throw Bad{2, "--mode " + *v + " does not fit the file " + o.out + " (its extension is for " +
                                     fileExtension(*fromName) + ")"};
            } else if (fromName) {
                o.mode = *fromName;
            }
            break;
        }
        case Command::Log:
            o.logFile = positionals[0];
            break;
        default:
            break;
    }
}

}  // namespace kvt::cli::detail
