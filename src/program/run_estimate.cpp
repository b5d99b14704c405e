#include "program/run_estimate.h"

#include <algorithm>
#include <array>

#include "program/timing.h"

namespace kvt {

namespace {

constexpr std::int64_t kSyncPauseUs = 10000;   // before a group's start (and Sync2's next group)
constexpr std::int64_t kWatchPeriodUs = 100000;  // the run timer that sees a group end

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

RunEstimate estimateRun(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t cycles)
{
    RunEstimate e;
    const std::size_t count = steps.size();
    const std::size_t total = count * std::max<std::size_t>(cycles, 1);
    if (count == 0) return e;
    e.stepEndUs.reserve(total);
    for (const ProgramStep& s : steps)
        e.netTravel[s.address] += s.signedTravel * static_cast<double>(std::max<std::size_t>(cycles, 1));

    std::array<Held, 16> held{};
    const std::int64_t frame = lineTimeUs(kFrameBytes);
    const std::int64_t reply = lineTimeUs(kReplyBytes);
    std::int64_t t = 0;
    const int n = groupSize(mode);
    if (n == 1) {
        for (std::size_t i = 0; i < total; ++i) {
            const ProgramStep& s = steps[i % count];
            t += settingsUs(s, i, held);
            // The start, the move (its acknowledgement comes while it runs), the end.
            t += frame + std::max(moveTimeUs(s.pulseValue(), s.speedIndex), reply) + reply;
            e.stepEndUs.push_back(t);
            t += std::int64_t{std::max(s.delayMs, 0)} * 1000;
        }
        e.totalUs = e.stepEndUs.back();
        return e;
    }
    for (std::size_t g = 0; g + static_cast<std::size_t>(n) <= total; g += static_cast<std::size_t>(n)) {
        std::int64_t longest = 0;
        for (int m = 0; m < n; ++m) {
            const std::size_t i = g + static_cast<std::size_t>(m);
            const ProgramStep& s = steps[i % count];
            t += settingsUs(s, i, held) + exchangeUs();  // and its arming
            longest = std::max(longest, moveTimeUs(s.pulseValue(), s.speedIndex));
        }
        t += kSyncPauseUs + frame + longest + n * reply;
        // The watch sees the group done at its next tick, counted from the run's start.
        t = (t + kWatchPeriodUs - 1) / kWatchPeriodUs * kWatchPeriodUs;
        for (int m = 0; m < n; ++m) e.stepEndUs.push_back(t);
        if (mode == RunMode::Sync2) t += kSyncPauseUs;
    }
    e.totalUs = e.stepEndUs.empty() ? 0 : e.stepEndUs.back();
    return e;
}

}  // namespace kvt
