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

constexpr std::int64_t kIntCap = 2147483648LL;  // one past INT32_MAX: enough to saturate
constexpr std::int64_t kExpCap = 1000000000LL;  // far past any double exponent

}  // namespace

// ---- Leading integer

bool IntScanner::feed(char c)
{
    switch (state_) {
        case State::Blank:
            if (isBlank(c)) return true;
            if (c == '+' || c == '-') {
                negative_ = c == '-';
                state_ = State::Sign;
                return true;
            }
            [[fallthrough]];
        case State::Sign:
            if (isDecimalDigit(c)) {
                magnitude_ = c - '0';
                state_ = State::Digits;
                return true;
            }
            break;
        case State::Digits:
            if (isDecimalDigit(c)) {
                if (magnitude_ < kIntCap)
                    magnitude_ = std::min(magnitude_ * 10 + (c - '0'), kIntCap);
                return true;
            }
            break;
        case State::Done:
            return false;
    }
    state_ = State::Done;
    return false;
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

bool DecimalScanner::feed(char c)
{
    switch (state_) {
        case State::Blank:
            if (isBlank(c)) return true;
            if (c == '+' || c == '-') {
                negative_ = c == '-';
                state_ = State::Sign;
                return true;
            }
            [[fallthrough]];
        case State::Sign:
            if (isDecimalDigit(c)) {
                state_ = State::Int;
                digit(c, false);
                return true;
            }
            if (c == '.') {
                state_ = State::PointNoInt;
                return true;
            }
            break;
        case State::Int:
            if (isDecimalDigit(c)) {
                digit(c, false);
                return true;
            }
            if (c == '.') {
                state_ = State::Frac;
                return true;
            }
            if (c == 'e' || c == 'E') {
                state_ = State::ExpMark;
                return true;
            }
            break;
        case State::PointNoInt:
            if (isDecimalDigit(c)) {
                state_ = State::Frac;
                digit(c, true);
                return true;
            }
            break;
        case State::Frac:
            if (isDecimalDigit(c)) {
                digit(c, true);
                return true;
            }
            if (c == 'e' || c == 'E') {
                state_ = State::ExpMark;
                return true;
            }
            break;
        case State::ExpMark:
            if (c == '+' || c == '-') {
                expNegative_ = c == '-';
                state_ = State::ExpSign;
                return true;
            }
            [[fallthrough]];
        case State::ExpSign:
            if (isDecimalDigit(c)) {
                expDigits_ = true;
                exponent_ = c - '0';
                state_ = State::ExpDigits;
                return true;
            }
            break;
        case State::ExpDigits:
            if (isDecimalDigit(c)) {
                if (exponent_ < kExpCap) exponent_ = exponent_ * 10 + (c - '0');
                return true;
            }
            break;
        case State::Done:
            return false;
    }
    state_ = State::Done;
    return false;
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
    IntScanner s;
    for (char c : line)
        if (!s.feed(c)) break;
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(s.value()) & 0xFF);
}

std::int32_t readDelayField(std::string_view line)
{
    IntScanner s;
    for (char c : line)
        if (!s.feed(c)) break;
    return s.value();
}

double readTravelField(std::string_view line)
{
    DecimalScanner s;
    for (char c : line)
        if (!s.feed(c)) break;
    return s.value();
}

}  // namespace kvt
