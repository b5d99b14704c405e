/*
 * Turns numbers into text and typed text back into numbers, and reads an integer field with its
 * error message. The parsers skip blanks, let the C library convert, and then accept nothing but
 * blanks after the number; they write their result only on success. readIntField uses scanInt
 * rather than parseInt, so that an oversized number reaches the range check instead of being
 * called no integer.
 */
#include "base/numbers.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/texts.h"
#include "base/view.h"

namespace kvt {

std::string formatDouble(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string exactNumber(double v)
{
    char buf[64];
    // to_chars writes no terminating zero, so the string is built up to the returned end.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string formatFloat(float v)
{
    char buf[64];
    // Six digits hide the float's rounding: 0.1f shows as 0.1, not 0.100000001490116.
    std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(v));
    return buf;
}

namespace {

const char* skipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// A decimal integer with blanks around it. A value beyond 32 bits is still a
// number: it comes back clamped, so that the range check names the bounds.
bool scanInt(const std::string& s, std::int64_t& out)
{
    const char* p = skipBlanks(s.c_str());
    if (!*p) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    // No digits leave end at p; "12 " passes, while "12.5" and "12 3" fail on what follows.
    if (end == p || *skipBlanks(end)) return false;
    // 3000000000 becomes 2147483647; strtoll has already limited anything beyond 64 bits.
    out = std::clamp<long long>(v, INT32_MIN, INT32_MAX);
    return true;
}

}  // namespace

bool scanDouble(const std::string& s, double& out)
{
    const char* p = skipBlanks(s.c_str());
    if (!*p) return false;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    if (end == p || *skipBlanks(end)) return false;
    // strtod also accepts hexadecimal, inf and nan; their letters are missing from this set, so
    // "0x10" fails at the x.
    for (const char* q = p; q != end; ++q)
        if (!std::strchr("+-.0123456789eE", *q)) return false;
    if (std::isnan(v)) return false;
    out = v;
    return true;
}

bool parseInt(const std::string& s, std::int64_t& out)
{
    const char* p = skipBlanks(s.c_str());
    if (!*p) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE) return false;
    if (*skipBlanks(end)) return false;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = v;
    return true;
}

bool parseDouble(const std::string& s, double& out)
{
    double v = 0;
    // "1e999" passes scanDouble as infinity and is refused here.
    if (!scanDouble(s, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool readIntField(View& view, int ctl, std::int64_t lo, std::int64_t hi, std::int32_t& out)
{
    std::int64_t v = 0;
    if (!scanInt(view.text(ctl), v)) {
        view.message(text(TxtNotInteger));
        view.setFocus(ctl);
        return false;
    }
    // A number out of range is kept as typed, so the field shows it again.
    out = static_cast<std::int32_t>(v);
    // scanInt has limited v to 32 bits, so the cast loses nothing.
    if (v < lo || v > hi) {
        view.message(fill(text(TxtIntRange), std::to_string(lo), std::to_string(hi)));
        view.setFocus(ctl);
        return false;
    }
    return true;
}

}  // namespace kvt
