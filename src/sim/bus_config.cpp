/*
 * Supplies the default set of controllers and reads another from text, as in "1:20,5:30:8.5". The
 * text is cut at commas, each item at colons, and each field is checked before a spec is made of
 * it. The first bad item ends the parse, so the caller gets the complete list or none, with one
 * message if it passed `error`.
 */
#include "sim/bus_config.h"

#include <cmath>
#include <cstdlib>
#include <set>

namespace kvt::sim {

namespace {

// Empty pieces are kept: "a,,b" gives three and "" gives one. An empty text or a trailing comma
// therefore fails the caller's count of parts.
std::vector<std::string> splitOn(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string::size_type from = 0;
    for (;;) {
        const auto at = s.find(sep, from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

// Plain decimal digits only, within [lo, hi].
std::optional<int> number(const std::string& s, int lo, int hi)
{
    // Six digits at most keep atoi from overflowing. Leading zeros pass: "007" is 7.
    if (s.empty() || s.size() > 6) return std::nullopt;
    for (char ch : s)
        if (ch < '0' || ch > '9') return std::nullopt;
    const int v = std::atoi(s.c_str());
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

}  // namespace

std::vector<ControllerSpec> defaultBus()
{
    return {{1, kModelStage, kDefaultApertureMm},
            {2, kModelStage, kDefaultApertureMm},
            {3, kModelStage, kDefaultApertureMm},
            {4, kModelStage, kDefaultApertureMm},
            {5, kModelAperture, kDefaultApertureMm}};
}

std::optional<std::vector<ControllerSpec>> parseControllers(const std::string& text,
                                                            std::string* error)
{
    auto fail = [&](const std::string& why) -> std::optional<std::vector<ControllerSpec>> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::vector<ControllerSpec> specs;
    std::set<int> seen;
    for (const std::string& item : splitOn(text, ',')) {
        const auto parts = splitOn(item, ':');
        if (parts.size() < 2 || parts.size() > 3)
            return fail("'" + item + "': expected ADDRESS:MODEL or ADDRESS:MODEL:DIAMETER");
        const auto addr = number(parts[0], 1, 15);
        if (!addr) return fail("'" + item + "': the address must be 1..15");
        const auto model = number(parts[1], 0, 9999);
        if (!model) return fail("'" + item + "': the model must be a number 0..9999");
        // Compared as numbers, so 1 and 01 clash.
        if (!seen.insert(*addr).second)
            return fail("'" + item + "': address " + parts[0] + " given twice");
        ControllerSpec spec{*addr, *model, kDefaultApertureMm};
        if (parts.size() == 3) {
            char* end = nullptr;
            const double mm = std::strtod(parts[2].c_str(), &end);
            // An empty field needs its own test, as strtod leaves `end` on the terminator there
            // too. NaN would slip through both comparisons, hence isfinite; "8mm" fails because
            // `end` stops at the m.
            if (parts[2].empty() || *end != '\0' || !std::isfinite(mm) || mm <= 0 || mm > kMaxApertureMm)
                return fail("'" + item +
                            "': the diameter must be a number of mm above 0 and at most 10000");
            spec.apertureMm = mm;
        }
        specs.push_back(spec);
    }
    return specs;
}

}  // namespace kvt::sim
