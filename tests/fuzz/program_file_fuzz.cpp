// The program file reader on arbitrary bytes: it reads the same whether the
// bytes come whole or in pieces, keeps the nine fields of every step together,
// agrees with the C library's number parsing wherever that parsing is plain
// decimal, and a saved program reads back to itself.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "program/program_file.h"

namespace {

using kvt::ProgramFileReader;
using kvt::ProgramStep;

void check(bool ok)
{
    if (!ok) std::abort();
}

bool sameStep(const ProgramStep& a, const ProgramStep& b)
{
    return a.address == b.address && a.direction == b.direction && a.speedIndex == b.speedIndex &&
           a.pulseBytes == b.pulseBytes && a.delayMs == b.delayMs &&
           std::memcmp(&a.signedTravel, &b.signedTravel, sizeof(double)) == 0;
}

// Where strtod reads only digits, signs, points and exponents (no "inf", "nan"
// or hexadecimal forms, which the reader does not take), both agree.
void compareNumbers(const std::string& line)
{
    errno = 0;
    char* end = nullptr;
    const double ref = std::strtod(line.c_str(), &end);
    const bool plain = line.find_first_not_of("0123456789+-.eE \t\r\v\f") >=
                       static_cast<std::size_t>(end - line.c_str());
    if (plain && errno == 0 && std::isfinite(ref)) {
        const double got = kvt::readTravelField(line);
        check(std::memcmp(&got, &ref, sizeof ref) == 0 || (got == 0 && ref == 0));
    }
    errno = 0;
    long long ll = std::strtoll(line.c_str(), &end, 10);
    if (errno == ERANGE) ll = ll < 0 ? INT32_MIN : INT32_MAX;
    const long long sat = ll < INT32_MIN ? INT32_MIN : ll > INT32_MAX ? INT32_MAX : ll;
    check(kvt::readDelayField(line) == sat);
    check(kvt::readByteField(line) == static_cast<std::uint8_t>(sat & 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    ProgramFileReader whole;
    whole.feed(text);
    whole.finish();

    ProgramFileReader pieces;
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] % 17;
    for (std::size_t i = 0; i < size; i += piece) pieces.feed(text.substr(i, piece));
    pieces.finish();

    check(whole.steps().size() == pieces.steps().size());
    check(whole.ignoredLines() == pieces.ignoredLines());
    for (std::size_t i = 0; i < whole.steps().size(); ++i)
        check(sameStep(whole.steps()[i], pieces.steps()[i]));

    std::uint64_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (size > 0 && text.back() != '\n') ++lines;
    check(whole.steps().size() * 9 + whole.ignoredLines() == lines);
    check(whole.ignoredLines() < 9);
    for (const ProgramStep& s : whole.steps()) check(std::isfinite(s.signedTravel));

    // Each line on its own against the C library (the fuzzer runs in the "C" locale).
    std::size_t start = 0;
    for (int n = 0; n < 64 && start < size; ++n) {
        std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) lf = size;
        compareNumbers(std::string(text.substr(start, lf - start)));
        start = lf + 1;
    }

    // Saving writes what loading reads, and saving that again changes nothing.
    const std::string saved = kvt::programFileText(whole.steps());
    ProgramFileReader again;
    again.feed(saved);
    again.finish();
    check(again.steps().size() == whole.steps().size());
    check(again.ignoredLines() == 0);
    for (std::size_t i = 0; i < whole.steps().size(); ++i) {
        const ProgramStep& a = whole.steps()[i];
        const ProgramStep& b = again.steps()[i];
        check(a.address == b.address && a.direction == b.direction &&
              a.speedIndex == b.speedIndex && a.pulseBytes == b.pulseBytes &&
              a.delayMs == b.delayMs);
        // Six decimals round by at most half a millionth, but the difference of
        // the two doubles (0.0555555 against 0.055556) can exceed it by an ulp.
        check(std::fabs(a.signedTravel - b.signedTravel) <=
              5.0001e-7 * std::fmax(1, std::fabs(a.signedTravel)));
    }
    check(kvt::programFileText(again.steps()) == saved);
    return 0;
}
