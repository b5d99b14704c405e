/*
 * Turns single words of a command line into checked values. Most of these functions throw Bad with
 * exit code 2 and a message quoting the word, which lets the option parser call them in sequence
 * without testing results. The pattern axis parser reports a malformed word with an empty optional
 * instead.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "base/numbers.h"
#include "serving/options_detail.h"
#include "serving/pattern_command.h"

namespace kvt::cli::detail {

// A whole decimal integer within [lo, hi].
int integer(const std::string& what, const std::string& s, int lo, int hi)
{
    std::int64_t v = 0;
    // The range is tested on the 64-bit value, before narrowing: 4294967297 is refused here rather
    // than wrapping to 1 in the cast.
    if (!parseInt(s, v) || v < lo || v > hi)
        throw Bad{2, what + " must be an integer " + std::to_string(lo) + ".." +
                         std::to_string(hi) + ", not '" + s + "'"};
    return static_cast<int>(v);
}

int flagsByte(const std::string& s)
{
    // A bare "0x" is too short to count as hex; read as decimal, it stops at the x and is refused
    // below.
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    char* end = nullptr;
    // The base is given outright, so "010" is ten and not octal eight.
    const long v = std::strtol(hex ? s.c_str() + 2 : s.c_str(), &end, hex ? 16 : 10);
    // strtol skips leading blanks and takes a sign, so the first character of a decimal must be a
    // digit: "+5" and " 5" are refused.
    if (s.empty() || *end != '\0' || (hex ? s.size() == 2 : false) || v < 0 || v > 255 ||
        !(hex || (s[0] >= '0' && s[0] <= '9')))
        throw Bad{2, "--flags must be a byte 0..255 (decimal or 0x..), not '" + s + "'"};
    return static_cast<int>(v);
}

RunMode modeNamed(const std::string& s)
{
    static const std::map<std::string, RunMode> modes = {{"sequential", RunMode::Sequential},
                                                         {"sync2", RunMode::Sync2},
                                                         {"sync3", RunMode::Sync3},
                                                         {"sync4", RunMode::Sync4}};
    auto it = modes.find(s);
    if (it == modes.end())
        throw Bad{2, "--mode must be sequential, sync2, sync3 or sync4, not '" + s + "'"};
    return it->second;
}

void checkNumber(const std::string& what, const std::string& s)
{
    double v = 0;
    if (!parseDouble(s, v)) throw Bad{2, what + " must be a number, not '" + s + "'"};
}

void checkInteger(const std::string& what, const std::string& s)
{
    std::int64_t v = 0;
    if (!parseInt(s, v)) throw Bad{2, what + " must be an integer, not '" + s + "'"};
}

// MIN MAX, each a number or - for none; off for none at all; nothing to show them.
std::optional<TravelLimits> limitsOf(const std::vector<std::string>& words)
{
    // No words gives nullopt, while "off" gives limits with neither end set, so a caller can tell
    // showing from clearing.
    if (words.empty()) return std::nullopt;
    if (words.size() == 1) {
        if (words[0] != "off") throw Bad{2, "limits takes ADDR [MIN MAX | off], not '" + words[0] + "'"};
        return TravelLimits{};
    }
    TravelLimits l;
    // A "-" leaves its end unset: "- 5" sets only the maximum. Infinities are refused, since "-"
    // is the way to say no limit.
    const auto side = [](const char* what, const std::string& w, std::optional<double>& out) {
        if (w == "-") return;
        double v = 0;
        if (!parseDouble(w, v) || !std::isfinite(v))
            throw Bad{2, std::string(what) + " must be a number or -, not '" + w + "'"};
        out = v;
    };
    side("MIN", words[0], l.min);
    // Needs a second word; the command table lets at most two follow ADDR, and one alone has
    // returned above.
    side("MAX", words[1], l.max);
    if (!validLimits(l)) throw Bad{2, "MIN " + words[0] + " is above MAX " + words[1]};
    return l;
}

}  // namespace kvt::cli::detail

namespace kvt::cli {

// Reads ADDR:START:STEP:COUNT. "3:0:0.5:11" gives address 3, start 0, step 0.5 and count 11.
std::optional<PatternAxis> parsePatternAxis(const std::string& text)
{
    std::string parts[4];
    std::size_t n = 0;
    for (char ch : text) {
        if (ch == ':') {
            // A fourth colon has to end the loop here, because parts has no fifth element to
            // append to.
            if (++n == 4) return std::nullopt;
        } else {
            parts[n] += ch;
        }
    }
    if (n != 3) return std::nullopt;
    PatternAxis a;
    std::int64_t address = 0, count = 0;
    if (!parseInt(parts[0], address) || address < 1 || address > 15) return std::nullopt;
    if (!parseDouble(parts[1], a.start) || !parseDouble(parts[2], a.step)) return std::nullopt;
    if (!parseInt(parts[3], count) || count < 1) return std::nullopt;
    a.address = static_cast<int>(address);
    a.count = count;
    return a;
}

}  // namespace kvt::cli
