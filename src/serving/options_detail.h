#pragma once
// What the command line's parsers share: the usage error they throw and the
// checks of one value. Only the parsers include it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "serving/options.h"

namespace kvt::cli::detail {

struct Bad {
    int code;  // 2 for a usage error, 1 for a file that cannot be used
    std::string why;
};

// A whole decimal integer within [lo, hi].
int integer(const std::string& what, const std::string& s, int lo, int hi);
int flagsByte(const std::string& s);
RunMode modeNamed(const std::string& s);
void checkNumber(const std::string& what, const std::string& s);
void checkInteger(const std::string& what, const std::string& s);
// MIN MAX, each a number or - for none; off for none at all; nothing to show them.
std::optional<TravelLimits> limitsOf(const std::vector<std::string>& words);

// A command option's value, or null when it was not given.
using OptionValue = std::function<const std::string*(const char*)>;

// The values of moveto, mark, goto, marks, pattern and log. `positionals`
// are all of the command's words after its name (ADDR, when first, is read).
void parseLabCommand(Options& o, const std::vector<std::string>& positionals, const OptionValue& opt);

}  // namespace kvt::cli::detail
