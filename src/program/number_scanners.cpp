#include "program/number_scanners.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>

namespace kvt {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool isSign(char c)
{
    return c == '+' || c == '-';
}

constexpr std::int64_t kIntCap = 2147483648LL;  // one past INT32_MAX: enough to saturate
constexpr std::int64_t kExpCap = 1000000000LL;  // far past any double exponent

// Blanks, then one sign, lead either kind of number: true when c was one of
// them (a sign is noted), false from the first byte of the number proper.
template <class State>
bool leadIn(char c, State& state, bool& negative)
{
    if (state != State::Blank) return false;
    if (isBlank(c)) return true;
    if (!isSign(c)) return false;
    negative = c == '-';
    state = State::Sign;
    return true;
}

// The number a line starts with, as the scanner reads it.
template <class Scanner>
auto leadingNumber(std::string_view line)
{
    Scanner s;
    for (char c : line)
        if (!s.feed(c)) break;
    return s.value();
}

}  // namespace

// ---- Leading integer

bool IntScanner::feed(char c)
{
    if (leadIn(c, state_, negative_)) return true;
    if (state_ == State::Done || !isDecimalDigit(c)) {
        state_ = State::Done;
        return false;
    }
    state_ = State::Digits;
    if (magnitude_ < kIntCap) magnitude_ = std::min(magnitude_ * 10 + (c - '0'), kIntCap);
    return true;
}

std::int32_t saturatedInt(bool negative, std::int64_t magnitude)
{
    if (negative) return static_cast<std::int32_t>(-std::min(magnitude, kIntCap));
    return static_cast<std::int32_t>(std::min(magnitude, kIntCap - 1));
}

std::int32_t IntScanner::value() const
{
    return saturatedInt(negative_, magnitude_);
}

// ---- Leading decimal number

void DecimalScanner::reset()
{
    state_ = State::Blank;
    negative_ = mantissa_ = sticky_ = expNegative_ = expDigits_ = false;
    exponent_ = scale_ = 0;
    count_ = 0;
}

void DecimalScanner::digit(char c, bool fraction)
{
    mantissa_ = true;
    if (count_ == 0 && c == '0') {
        if (fraction) --scale_;
        return;
    }
    if (count_ < kMaxDigits) {
        digits_[count_++] = c;
        if (fraction) --scale_;
        return;
    }
    // Past the digits a correctly rounded double can depend on: an integer
    // digit still moves the point, a non-zero digit only breaks a tie.
    if (!fraction) ++scale_;
    if (c != '0') sticky_ = true;
}

// Where each byte takes the number, then what a digit adds to it.
bool DecimalScanner::feed(char c)
{
    if (leadIn(c, state_, negative_)) return true;
    const bool isDigit = isDecimalDigit(c);
    const bool expMark = c == 'e' || c == 'E';
    State next = State::Done;
    switch (state_) {
        case State::Blank:
        case State::Sign:
            next = isDigit ? State::Int : c == '.' ? State::PointNoInt : State::Done;
            break;
        case State::Int:
            next = isDigit    ? State::Int
                   : c == '.' ? State::Frac
                   : expMark  ? State::ExpMark
                              : State::Done;
            break;
        case State::PointNoInt:
            next = isDigit ? State::Frac : State::Done;
            break;
        case State::Frac:
            next = isDigit ? State::Frac : expMark ? State::ExpMark : State::Done;
            break;
        case State::ExpMark:
            if (isSign(c)) {
                expNegative_ = c == '-';
                next = State::ExpSign;
                break;
            }
            [[fallthrough]];
        case State::ExpSign:
        case State::ExpDigits:
            next = isDigit ? State::ExpDigits : State::Done;
            break;
        case State::Done:
            return false;
    }
    state_ = next;
    if (next == State::Done) return false;
    if (!isDigit) return true;
    if (next == State::ExpDigits) {
        // Starts from 0: the exponent's first digit is its value.
        expDigits_ = true;
        if (exponent_ < kExpCap) exponent_ = exponent_ * 10 + (c - '0');
    } else {
        digit(c, next == State::Frac);
    }
    return true;
}

double DecimalScanner::value() const
{
    if (!mantissa_) return 0;
    const double zero = negative_ ? -0.0 : 0.0;
    if (count_ == 0) return zero;

    // An "e" without digits after it is not part of the number.
    std::int64_t e = scale_ + (expDigits_ ? (expNegative_ ? -exponent_ : exponent_) : 0);
    char buf[kMaxDigits + 40];
    std::memcpy(buf, digits_.data(), count_);
    std::size_t n = count_;
    if (sticky_) {
        buf[n++] = '1';
        --e;
    }
    const std::int64_t lead = e + static_cast<std::int64_t>(n) - 1;  // exponent of the first digit
    if (lead > 308) return 0;  // beyond the double range: read as no number
    if (lead < -400) return zero;
    buf[n++] = 'e';
    auto r = std::to_chars(buf + n, buf + sizeof buf, e);
    double v = 0;
    auto parsed = std::from_chars(buf, r.ptr, v, std::chars_format::scientific);
    if (parsed.ec != std::errc{}) return lead > 0 ? 0 : zero;
    return negative_ ? -v : v;
}

std::uint8_t readByteField(std::string_view line)
{
    const std::int32_t v = leadingNumber<IntScanner>(line);
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF);
}

std::int32_t readDelayField(std::string_view line)
{
    return leadingNumber<IntScanner>(line);
}

double readTravelField(std::string_view line)
{
    return leadingNumber<DecimalScanner>(line);
}

}  // namespace kvt
