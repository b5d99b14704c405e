#include "program/limit_check.h"

#include <cmath>
#include <limits>

namespace kvt {

namespace {

struct Walk {
    std::array<double, 16> net{};          // each address's travel over one cycle
    std::vector<double> offset;            // after step i, from its cycle's start
};

Walk walk(const std::vector<ProgramStep>& steps)
{
    Walk w;
    w.offset.resize(steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const ProgramStep& s = steps[i];
        if (s.address >= 16) continue;
        w.net[s.address] += s.signedTravel;
        w.offset[i] = w.net[s.address];
    }
    return w;
}

// The first cycle (below `cycles`) in which position start + k·net + offset
// is beyond a limit; it moves by `net` each cycle, so only one side can be
// reached late.
std::optional<std::size_t> firstCycle(const AxisStart& a, double net, double offset,
                                      std::size_t cycles, double& at)
{
    const auto posAt = [&](std::size_t k) { return a.position + static_cast<double>(k) * net + offset; };
    if (beyondLimit(a.limits, posAt(0)) != 0) {
        at = posAt(0);
        return 0;
    }
    const std::optional<double> limit = net > 0 ? a.limits.max : net < 0 ? a.limits.min : std::nullopt;
    if (!limit || cycles <= 1) return std::nullopt;
    const double x = (*limit - posAt(0)) / net;  // cycles until it sits on the limit
    if (!(x < static_cast<double>(cycles))) return std::nullopt;
    // Rounding may put the crossing one cycle either side of x.
    std::size_t k = static_cast<std::size_t>(std::max(0.0, std::floor(x)));
    k = k > 0 ? k - 1 : 0;
    for (; k < cycles && k <= static_cast<std::size_t>(x) + 2; ++k) {
        if (beyondLimit(a.limits, posAt(k)) != 0) {
            at = posAt(k);
            return k;
        }
    }
    return std::nullopt;
}

template <class F>
void eachBreach(const std::vector<ProgramStep>& steps, std::size_t cycles, const AxisStarts& starts,
                F&& f)
{
    const Walk w = walk(steps);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int a = steps[i].address;
        if (a < 1 || a > 15 || !starts[static_cast<std::size_t>(a)].limits.any()) continue;
        const AxisStart& s = starts[static_cast<std::size_t>(a)];
        double at = 0;
        if (const auto k = firstCycle(s, w.net[static_cast<std::size_t>(a)], w.offset[i],
                                      std::max<std::size_t>(cycles, 1), at))
            f(i, *k, a, at);
    }
}

}  // namespace

std::optional<LimitBreach> firstBreach(const std::vector<ProgramStep>& steps, std::size_t cycles,
                                       const AxisStarts& starts)
{
    std::optional<LimitBreach> first;
    eachBreach(steps, cycles, starts, [&](std::size_t i, std::size_t k, int a, double at) {
        if (first && (first->cycle < k || (first->cycle == k && first->step < i))) return;
        const TravelLimits& l = starts[static_cast<std::size_t>(a)].limits;
        const bool upper = beyondLimit(l, at) > 0;
        first = LimitBreach{i, k, a, at, upper ? *l.max : *l.min, upper};
    });
    return first;
}

std::vector<bool> stepsBeyondLimits(const std::vector<ProgramStep>& steps, std::size_t cycles,
                                    const AxisStarts& starts)
{
    std::vector<bool> beyond(steps.size(), false);
    eachBreach(steps, cycles, starts, [&](std::size_t i, std::size_t, int, double) { beyond[i] = true; });
    return beyond;
}

}  // namespace kvt
