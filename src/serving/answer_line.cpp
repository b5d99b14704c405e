// A served client's answer to a command on one line, from the command's
// results, so that a VISA-style query and one read always pair up.
#include <set>

#include "base/numbers.h"
#include "serving/output.h"
#include "link/frame.h"

namespace kvt::cli {

namespace {

// Figures the JSON form carries for programs; the line keeps to what an
// operator reads.
const std::set<std::string> kJsonOnly = {"known",     "speed", "measured-speed", "time-factor",
                                         "min",       "max",   "duration-ms",    "cycles",
                                         "range-min", "range-max"};

std::string rendered(const std::string& key, const Value& v, bool keyed)
{
    struct {
        const std::string& key;
        bool keyed;
        std::string operator()(const std::string& s) const { return oneLine(s); }
        std::string operator()(std::int64_t i) const
        {
            return (keyed ? key + "=" : "") + std::to_string(i);
        }
        std::string operator()(double d) const { return (keyed ? key + "=" : "") + formatDouble(d); }
        std::string operator()(const std::map<int, double>& m) const
        {
            std::string s;
            for (const auto& [address, d] : m)
                s += (s.empty() ? "" : " ") + std::to_string(address) + " " + formatDouble(d);
            return s;
        }
        std::string operator()(const std::vector<int>& l) const
        {
            std::string s;
            for (int a : l) s += (s.empty() ? "" : " ") + addressName(static_cast<std::uint8_t>(a));
            return s.empty() ? "none" : s;
        }
        std::string operator()(const std::vector<std::string>& l) const
        {
            std::string s;
            for (const auto& x : l) s += (s.empty() ? "" : key == "axes" ? "; " : " ") + oneLine(x);
            return s;
        }
    } visit{key, keyed};
    return std::visit(visit, v);
}

}  // namespace

std::string oneLineAnswer(const std::string& command,
                          const std::vector<std::pair<std::string, Value>>& results)
{
    std::string line = "ok";
    if (!results.empty()) line += " " + command;
    for (const auto& [key, v] : results) {
        if (kJsonOnly.count(key)) continue;
        // Status lists every address on its own: the map would say it twice.
        if (command == "status" && key == "position") continue;
        const bool keyed = key != "model" && key != "diameter";
        const std::string part = rendered(key, v, keyed);
        // Status: what the line does, then each address after a semicolon.
        if (!part.empty()) line += (key == "axes" ? "; " : " ") + part;
    }
    return line;
}

}  // namespace kvt::cli
