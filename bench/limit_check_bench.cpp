// The check a run passes before its first frame: a program of a million steps
// on four addresses, run over 10000 cycles, followed against travel limits,
// and the program table's marks of the same, beside summing the travels once.
// The check is one pass over the program whatever the cycles: it is expected
// to stay under 100 ms per million steps (exit 1 otherwise).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "program/limit_check.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kSteps = 1000000;
constexpr std::size_t kCycles = 10000;
constexpr int kRounds = 5;

template <class F>
double bestMs(F&& f)
{
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        const auto t0 = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    return best;
}

}  // namespace

int main()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> travel(-1, 1);
    std::vector<kvt::ProgramStep> steps(kSteps);
    for (std::size_t i = 0; i < kSteps; ++i) {
        steps[i].address = static_cast<std::uint8_t>(i % 4 + 1);
        steps[i].signedTravel = travel(rng);
    }
    kvt::AxisStarts starts;
    for (int a = 1; a <= 4; ++a) starts[static_cast<std::size_t>(a)].limits = {-1e6, 1e6};

    volatile double sink = 0;
    const double sum = bestMs([&] {
        double s = 0;
        for (const auto& st : steps) s += st.signedTravel;
        sink = s;
    });
    bool found = false;
    const double first = bestMs([&] { found = kvt::firstBreach(steps, kCycles, starts).has_value(); });
    std::size_t marked = 0;
    const double marks = bestMs([&] {
        const auto m = kvt::stepsBeyondLimits(steps, kCycles, starts);
        marked = static_cast<std::size_t>(std::count(m.begin(), m.end(), true));
    });
    std::printf("limit check, %zu steps x %zu cycles (best of %d)\n", kSteps, kCycles, kRounds);
    std::printf("  summing the travels once  %8.2f ms\n", sum);
    std::printf("  first step beyond a limit %8.2f ms  (%s)\n", first, found ? "found" : "none");
    std::printf("  the table's marks         %8.2f ms  (%zu marked)\n", marks, marked);
    std::printf("  check / sum               %8.1f\n", first / std::max(sum, 1e-3));
    return first < 100 && marks < 100 ? 0 : 1;
}
