#pragma once
// The numbers of the field exchange: how a field shows a value and reads one.
#include <cstdint>
#include <string>

namespace kvt {

// Display forms of the field exchange.
std::string formatDouble(double v);  // shortest form, up to 15 significant digits
std::string formatFloat(float v);    // up to 6 significant digits (0.001 shows as 0.001)
// Shortest text that reads back as the same number (the profile's form).
std::string exactNumber(double v);
// Field-exchange parses: the whole text must be the number, blanks around allowed.
bool parseInt(const std::string& s, std::int64_t& out);
bool parseDouble(const std::string& s, double& out);
// A decimal number (sign, digits, point, exponent) with blanks around it; no
// hexadecimal, no inf or nan. Too large a value comes back infinite.
bool scanDouble(const std::string& s, double& out);

class View;
// An integer field of the panel or a sub-dialog: not a number or outside
// lo..hi shows the message and puts the focus on the field. A number out of
// range is still stored in `out`, as typed.
bool readIntField(View& view, int ctl, std::int64_t lo, std::int64_t hi, std::int32_t& out);

}  // namespace kvt
