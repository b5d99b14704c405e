#include "program/motion_program.h"

#include <cstdio>

namespace kvt {

std::string programListing(const MotionProgram& p, bool withDelay)
{
    std::string out;
    out.reserve(p.count() * 40);
    char buf[80];
    for (const ProgramStep& s : p.steps()) {
        int n = std::snprintf(buf, sizeof buf, "@%02X D%02X S%02X P00 %02X %02X %02X %02X",
                              s.address, s.direction, s.speedIndex, s.pulseBytes[0],
                              s.pulseBytes[1], s.pulseBytes[2], s.pulseBytes[3]);
        out.append(buf, static_cast<std::size_t>(n));
        if (withDelay) {
            n = std::snprintf(buf, sizeof buf, " T%d", s.delayMs);
            out.append(buf, static_cast<std::size_t>(n));
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace kvt
