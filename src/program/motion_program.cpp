#include "program/motion_program.h"

#include <charconv>

namespace kvt {

namespace {

char* hexByte(char* at, std::uint8_t v)
{
    static const char digits[] = "0123456789ABCDEF";
    at[0] = digits[v >> 4];
    at[1] = digits[v & 0x0F];
    return at + 2;
}

}  // namespace

std::string programListing(const MotionProgram& p, bool withDelay)
{
    // Loading a pattern lists a hundred thousand steps while the window
    // waits: each line is put together by hand, not through printf.
    std::string out;
    out.reserve(p.count() * (withDelay ? 36 : 29));
    char line[48];
    for (const ProgramStep& s : p.steps()) {
        char* at = line;
        *at++ = '@';
        at = hexByte(at, s.address);
        *at++ = ' ';
        *at++ = 'D';
        at = hexByte(at, s.direction);
        *at++ = ' ';
        *at++ = 'S';
        at = hexByte(at, s.speedIndex);
        for (char c : {' ', 'P', '0', '0'}) *at++ = c;
        for (std::uint8_t b : s.pulseBytes) {
            *at++ = ' ';
            at = hexByte(at, b);
        }
        if (withDelay) {
            *at++ = ' ';
            *at++ = 'T';
            at = std::to_chars(at, line + sizeof line, s.delayMs).ptr;
        }
        *at++ = '\r';
        *at++ = '\n';
        out.append(line, static_cast<std::size_t>(at - line));
    }
    return out;
}

}  // namespace kvt
