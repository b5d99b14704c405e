#pragma once
// Program files: plain text, nine lines per step (address, direction, speed
// index, the four pulse bytes least significant first, delay, travel).
// Reading is a byte-driven state machine: memory grows with the steps read,
// never with the length of a line, and the pieces may be cut anywhere.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "program/motion_program.h"

namespace kvt {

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

class ProgramFileReader {
public:
    // Bytes of the file in order, cut anywhere.
    void feed(const char* data, std::size_t n);
    void feed(std::string_view s) { feed(s.data(), s.size()); }
    // End of the file: a last line without LF counts; an incomplete last step
    // is dropped (its lines are counted in ignoredLines()).
    void finish();

    const std::vector<ProgramStep>& steps() const { return steps_; }
    std::vector<ProgramStep> takeSteps() { return std::move(steps_); }
    std::uint64_t ignoredLines() const { return ignored_; }

private:
    const char* plainLine(const char* p, const char* end);
    void storeInt(std::int32_t v);
    void nextField();
    void endLine();

    std::vector<ProgramStep> steps_;
    ProgramStep step_;
    int field_ = 0;          // which of the nine lines of a step the current line is
    bool inLine_ = false;    // the current line has bytes
    bool skipping_ = false;  // its number has ended: skip to the LF
    IntScanner int_;
    DecimalScanner number_;
    std::uint64_t ignored_ = 0;
};

// The nine lines of one step, each ending with CR LF ("%d" and "%f" forms).
void appendStepLines(std::string& out, const ProgramStep& s);
std::string programFileText(const std::vector<ProgramStep>& steps);

// The path the operator chose, with the extension appended unless the path
// already contains it somewhere (compared case-sensitively).
std::string withExtension(const std::string& path, const std::string& ext);
// The file name up to its last "." (the whole name when it has none).
std::string fileTitle(const std::string& path);

// bytes done, bytes in all (0 when unknown)
using FileProgress = std::function<void(std::uint64_t, std::uint64_t)>;

// Writes a temporary file beside the target and renames it over the target,
// so that a failed save leaves the old file as it was. Nothing on success,
// otherwise the system's reason.
std::optional<std::string> writeProgramFile(const std::string& path,
                                            const std::vector<ProgramStep>& steps,
                                            const FileProgress& progress = {});

struct ProgramFileContent {
    std::vector<ProgramStep> steps;
    std::uint64_t ignoredLines = 0;
};

// Reads a whole file; on failure the system's reason and no content.
std::optional<std::string> readProgramFile(const std::string& path, ProgramFileContent& out,
                                           const FileProgress& progress = {});

}  // namespace kvt
