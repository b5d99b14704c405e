#pragma once
// The leading number of a program file's line, read byte by byte as it comes:
// memory stays bounded whatever the length of the line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvt {

inline bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A leading integer of this sign and magnitude, saturated at the signed
// 32-bit range, as IntScanner gives it.
std::int32_t saturatedInt(bool negative, std::int64_t magnitude);

// The leading decimal integer of a line: blanks skipped, optional sign, 0 when
// the line starts with no number; saturates at the signed 32-bit range.
class IntScanner {
public:
    // False once the number has ended: the rest of the line does not matter.
    bool feed(char c);
    std::int32_t value() const;
    void reset() { *this = IntScanner{}; }

private:
    enum class State : std::uint8_t { Blank, Sign, Digits, Done };
    State state_ = State::Blank;
    bool negative_ = false;
    std::int64_t magnitude_ = 0;
};

// The leading decimal floating-point number of a line, "." as the point,
// whatever the C locale says. Only the significant digits a correctly rounded
// double can depend on are kept, so a line of any length takes bounded memory.
// 0 when there is no number, and for a magnitude beyond the double range.
class DecimalScanner {
public:
    bool feed(char c);
    double value() const;
    void reset();

private:
    enum class State : std::uint8_t {
        Blank,
        Sign,
        Int,
        PointNoInt,
        Frac,
        ExpMark,
        ExpSign,
        ExpDigits,
        Done
    };
    static constexpr std::size_t kMaxDigits = 800;
    void digit(char c, bool fraction);

    State state_ = State::Blank;
    bool negative_ = false;
    bool mantissa_ = false;  // at least one digit before the exponent
    bool sticky_ = false;    // a non-zero digit was dropped past kMaxDigits
    bool expNegative_ = false;
    bool expDigits_ = false;
    std::int64_t exponent_ = 0;
    std::int64_t scale_ = 0;  // value = digits * 10^(scale + exponent)
    std::size_t count_ = 0;
    std::array<char, kMaxDigits + 1> digits_{};
};

// One byte field as the reader takes it: the leading integer's lowest 8 bits,
// so "300" reads as 44 and "-1" as 255.
std::uint8_t readByteField(std::string_view line);
std::int32_t readDelayField(std::string_view line);
double readTravelField(std::string_view line);

}  // namespace kvt
