#include "program/run_checks.h"

#include <cstdint>

#include "base/texts.h"
#include "base/timing.h"

namespace kvt {

namespace {

const Text* faultOf(const ProgramStep& s)
{
    if (s.address < 1 || s.address > 15) return &kStepBadAddress;
    if (s.direction > 1) return &kStepBadDirection;
    if (s.speedIndex < 1 || s.speedIndex > SpeedTable::kMaxIndex) return &kStepBadSpeed;
    return nullptr;
}

}  // namespace

std::optional<std::string> runRefusal(const std::vector<ProgramStep>& steps, RunMode mode,
                                      std::size_t cycles)
{
    const auto n = static_cast<std::size_t>(groupSize(mode));
    if (steps.size() % n != 0) return wrongStepCountText(mode);
    if (steps.empty()) return text(TxtNoProgram);
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (const Text* bad = faultOf(steps[i])) return fill(*bad, std::to_string(i + 1));
    // Each group holds one step for each of @1..@N.
    if (n > 1) {
        for (std::size_t g = 0; g < steps.size(); g += n) {
            unsigned seen = 0;
            for (std::size_t m = 0; m < n; ++m) {
                const int a = steps[g + m].address;
                if (a < 1 || a > static_cast<int>(n) || (seen & (1u << a)))
                    return fill(kSyncGroupBroken, std::to_string(g + m + 1), std::to_string(n));
                seen |= 1u << a;
            }
        }
    }
    // The run's step counters are 32-bit.
    cycles = cycles < 1 ? 1 : cycles;
    if (steps.size() > static_cast<std::size_t>(INT32_MAX) / cycles)
        return fill(kRunTooLong, std::to_string(steps.size()), std::to_string(cycles));
    return std::nullopt;
}

}  // namespace kvt
