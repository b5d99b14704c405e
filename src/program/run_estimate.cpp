#include "program/run_estimate.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "base/timing.h"

namespace kvt {

namespace {

constexpr std::int64_t kSyncPauseUs = 10000;  // before a group's start (and Sync2's next group)

// Sums of times that are never below zero, held at the longest time.
std::int64_t plus(std::int64_t a, std::int64_t b)
{
    return a > RunEstimate::kLongestUs - b ? RunEstimate::kLongestUs : a + b;
}

// `at` of the second cycle, moved on by `cycles` more cycles of `cycleUs` each.
std::int64_t later(std::int64_t at, std::size_t cycles, std::int64_t cycleUs)
{
    if (cycles == 0 || cycleUs == 0) return at;
    const auto most = static_cast<std::size_t>((RunEstimate::kLongestUs - at) / cycleUs);
    if (cycles > most) return RunEstimate::kLongestUs;
    return at + static_cast<std::int64_t>(cycles) * cycleUs;
}

struct Held {
    bool valid = false;
    std::uint8_t direction = 0;
    std::uint8_t speed = 0;
    std::array<std::uint8_t, 4> pulses{};
};

// The settings exchanges the engine sends for step `s` (index `i` of the run),
// as it skips what the controller acknowledged before.
std::int64_t settingsUs(const ProgramStep& s, std::size_t i, std::array<Held, 16>& held)
{
    Held& h = held[s.address & 0x0F];
    const bool later = i > 0;
    int sent = 0;
    if (!(later && h.valid && h.direction == s.direction)) ++sent;
    if (!(later && h.valid && h.speed == s.speedIndex)) ++sent;
    if (!(later && h.valid && h.pulses == s.pulseBytes)) ++sent;
    h = {true, s.direction, s.speedIndex, s.pulseBytes};
    return sent * exchangeUs();
}

}  // namespace

std::int64_t RunEstimate::stepEndUs(std::size_t i) const
{
    if (count_ == 0) return 0;
    if (i < firstTwo.size()) return firstTwo[i];
    // What the controllers hold at the start of a cycle is the same from the
    // second cycle on, so every later cycle repeats the second.
    const std::int64_t cycleUs = firstTwo.back() - firstTwo[count_ - 1];
    return later(firstTwo[count_ + i % count_], i / count_ - 1, cycleUs);
}

std::int64_t RunEstimate::moveStartUs(std::size_t i) const
{
    if (count_ == 0) return 0;
    if (i < moveStarts.size()) return moveStarts[i];
    const std::int64_t cycleUs = firstTwo.back() - firstTwo[count_ - 1];
    return later(moveStarts[count_ + i % count_], i / count_ - 1, cycleUs);
}

RunEstimate estimateRun(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t cycles,
                        const TimeFactors& factors)
{
    RunEstimate e;
    e.factors = factors;
    const std::size_t count = steps.size();
    cycles = std::max<std::size_t>(cycles, 1);
    if (count == 0) return e;
    e.count_ = count;
    e.cycles_ = cycles;
    for (const ProgramStep& s : steps)
        e.netTravel[s.address] += s.signedTravel * static_cast<double>(cycles);

    const std::size_t modelled = count * std::min<std::size_t>(cycles, 2);
    e.firstTwo.reserve(modelled);
    e.moveStarts.reserve(modelled);
    std::array<Held, 16> held{};
    const std::int64_t frame = lineTimeUs(kFrameBytes);
    const std::int64_t reply = lineTimeUs(kReplyBytes);
    std::int64_t t = 0;
    const int n = groupSize(mode);
    if (n == 1) {
        for (std::size_t i = 0; i < modelled; ++i) {
            const ProgramStep& s = steps[i % count];
            t = plus(t, settingsUs(s, i, held));
            e.moveStarts.push_back(plus(t, frame));
            // The start, the move (its acknowledgement comes while it runs), the end.
            t = plus(t, frame + std::max(e.moveUs(s), reply) + reply);
            t = plus(t, std::int64_t{std::max(s.delayMs, 0)} * 1000);
            e.firstTwo.push_back(t);
        }
    } else {
        for (std::size_t g = 0; g + static_cast<std::size_t>(n) <= modelled;
             g += static_cast<std::size_t>(n)) {
            if (g > 0 && mode == RunMode::Sync2) t = plus(t, kSyncPauseUs);
            std::array<std::int64_t, 4> moves;
            moves.fill(std::numeric_limits<std::int64_t>::max());
            for (int m = 0; m < n; ++m) {
                const std::size_t i = g + static_cast<std::size_t>(m);
                const ProgramStep& s = steps[i % count];
                t = plus(t, settingsUs(s, i, held) + exchangeUs());  // and its arming
                moves[static_cast<std::size_t>(m)] = e.moveUs(s);
            }
            // The broadcast start; then each member's end goes on the line as
            // its move ends, behind any end still on it: a shorter member's
            // end is heard while the longest move still runs.
            t = plus(t, kSyncPauseUs + frame);
            for (int m = 0; m < n; ++m) e.moveStarts.push_back(t);
            std::sort(moves.begin(), moves.end());  // the unused places sort last
            std::int64_t line = t;
            for (int m = 0; m < n; ++m)
                line = plus(std::max(line, plus(t, moves[static_cast<std::size_t>(m)])), reply);
            t = line;
            for (int m = 0; m < n; ++m) e.firstTwo.push_back(t);
        }
        if (e.firstTwo.size() < modelled) {  // not whole groups: no run
            e.count_ = 0;
            return e;
        }
    }
    e.totalUs = e.stepEndUs(e.steps() - 1);
    return e;
}

std::string formatDuration(std::int64_t ms)
{
    const std::int64_t s = (std::max<std::int64_t>(ms, 0) + 999) / 1000;
    char out[32];
    std::snprintf(out, sizeof out, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return out;
}

}  // namespace kvt
