#include "program/motion_program.h"

#include <cstdio>

namespace kvt {

namespace {

struct RunModeRow {
    int groupSize;
    const char* extension;
};

// Sequential, Sync2, Sync3, Sync4.
constexpr RunModeRow kRunModes[] = {{1, ".sc1"}, {2, ".sc2"}, {3, ".sc3"}, {4, ".sc4"}};

const RunModeRow& rowOf(RunMode m)
{
    const auto i = static_cast<unsigned>(m);
    return kRunModes[i < 4 ? i : 0];
}

}  // namespace

int groupSize(RunMode m)
{
    return rowOf(m).groupSize;
}

const char* fileExtension(RunMode m)
{
    return rowOf(m).extension;
}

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
