/*
 * Finds the first reason a run must not start and returns its text, or nullopt when there is none.
 * The combined check asks for whole groups and a non-empty program before it looks at single
 * steps, and measures the length last.
 */
#include "program/run_checks.h"

#include <cstdint>

#include "base/timing.h"

namespace kvt {

std::optional<std::string> stepsRefusal(const std::vector<ProgramStep>& steps, RunMode mode)
{
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (const Text* bad = stepFault(steps[i])) return fill(*bad, std::to_string(i + 1));
    const auto n = static_cast<std::size_t>(groupSize(mode));
    if (n == 1) return std::nullopt;
    for (std::size_t g = 0; g + n <= steps.size(); g += n) {
        unsigned seen = 0;
        for (std::size_t m = 0; m < n; ++m) {
            const int a = steps[g + m].address;
            // The range test comes before the shift, and n distinct addresses within 1..n must be
            // all of them. In a group of two, @1 @1 stops at the second step.
            if (a < 1 || a > static_cast<int>(n) || (seen & (1u << a)))
                return fill(kSyncGroupBroken, std::to_string(g + m + 1), std::to_string(n));
            seen |= 1u << a;
        }
    }
    return std::nullopt;
}

std::optional<std::string> lengthRefusal(std::size_t count, std::size_t cycles)
{
    cycles = cycles < 1 ? 1 : cycles;
    // Dividing the limit avoids a product that could itself overflow; three cycles allow 715827882
    // steps.
    if (count > static_cast<std::size_t>(INT32_MAX) / cycles)
        return fill(kRunTooLong, std::to_string(count), std::to_string(cycles));
    return std::nullopt;
}

std::optional<std::string> runRefusal(const std::vector<ProgramStep>& steps, RunMode mode,
                                      std::size_t cycles)
{
    const auto n = static_cast<std::size_t>(groupSize(mode));
    if (steps.size() % n != 0) return wrongStepCountText(mode);
    if (steps.empty()) return text(TxtNoProgram);
    if (auto why = stepsRefusal(steps, mode)) return why;
    return lengthRefusal(steps.size(), cycles);
}

}  // namespace kvt
