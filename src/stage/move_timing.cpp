/*
 * Times each address's moves and, when they keep disagreeing with the predicted time, corrects
 * that address's time factor in the shared records. A move is opened by started, may have its
 * start shifted by acknowledged, and is closed by ended or dropped; of these only ended measures.
 * The measured time goes to judge, which may change the factor, and remainingMs reads the same
 * factor for its countdown.
 */
#include "stage/move_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/timing.h"

namespace kvt {

void MoveTiming::started(int address, std::uint32_t tickMs, std::int64_t modelUs,
                         std::int64_t lineUs, double travel, int speedIndex)
{
    if (!valid(address)) return;
    Address& a = at_[static_cast<std::size_t>(address)];
    // A new start replaces a move still under way; the streak and the last measurement carry over.
    a.underway = true;
    a.startMs = tickMs;
    a.modelUs = std::max<std::int64_t>(modelUs, 0);
    a.lineUs = std::max<std::int64_t>(lineUs, 0);
    a.travel = travel;
    a.speedIndex = speedIndex;
}

void MoveTiming::acknowledged(int address, std::uint32_t tickMs)
{
    if (!valid(address)) return;
    Address& a = at_[static_cast<std::size_t>(address)];
    if (!a.underway) return;
    a.startMs = tickMs;
    // ended and remainingMs both count lineUs from startMs, so the two must change together.
    a.lineUs = 0;
}

void MoveTiming::dropped(int address)
{
    if (valid(address)) at_[static_cast<std::size_t>(address)].underway = false;
}

bool MoveTiming::ended(int address, std::uint32_t tickMs)
{
    if (!valid(address)) return false;
    Address& a = at_[static_cast<std::size_t>(address)];
    if (!a.underway) return false;
    // Closed before the checks below, so that a move too short to measure is not left under way.
    a.underway = false;
    if (a.modelUs < kShortestUs) return false;
    // Tick counts wrap after 49 days; the difference stays right.
    const auto spanMs = static_cast<std::uint32_t>(tickMs - a.startMs);
    // Ticks 1000 to 3050 with a lineUs of 50000 give 2050000 - 50000 = 2000000 us.
    const double measuredUs =
        std::max(0.0, static_cast<double>(spanMs) * 1000.0 - static_cast<double>(a.lineUs));
    if (measuredUs <= 0) return false;
    a.timed = true;
    a.last = {a.speedIndex, std::fabs(a.travel) / (measuredUs / 1e6)};
    const double before = records_.ofAddress(address).timeFactor;
    judge(address, a, measuredUs);
    return records_.ofAddress(address).timeFactor != before;
}

void MoveTiming::judge(int address, Address& a, double measuredUs)
{
    AddressRecord& r = records_.ofAddress(address);
    const double factor = TimeFactors::plausible(r.timeFactor) ? r.timeFactor : 1.0;
    const double modelUs = static_cast<double>(a.modelUs);
    const double ratio = measuredUs / (modelUs * factor);
    if (std::fabs(ratio - 1) <= kTolerance) {
        a.streak = 0;
        return;
    }
    const bool slower = ratio > 1;
    // Only moves that are off the same way say the model is off.
    if (a.streak > 0 && slower != a.slower) a.streak = 0;
    if (a.streak == 0) {
        a.measuredSum = 0;
        a.modelSum = 0;
    }
    a.slower = slower;
    ++a.streak;
    a.measuredSum += measuredUs;
    a.modelSum += modelUs;
    if (a.streak < kMovesToCorrect) return;
    a.streak = 0;
    // The sums hold the model's time without the old factor, so the quotient replaces that factor.
    // Moves of 1.25, 1.3 and 1.35 s against 1 s each give 3.9 / 3 = 1.3.
    const double corrected = a.measuredSum / a.modelSum;
    // A controller that answers ends far off any reading is not believed.
    if (!TimeFactors::plausible(corrected)) return;
    r.timeFactor = corrected;
    r.timeFactorKnown = true;
}

std::int64_t MoveTiming::remainingMs(int address, std::uint32_t nowMs) const
{
    if (!valid(address)) return -1;
    const Address& a = at_[static_cast<std::size_t>(address)];
    if (!a.underway) return -1;
    const double factor = records_.ofAddress(address).timeFactor;
    // Only the move's own time is scaled; the line's share is added unscaled.
    const std::int64_t totalUs = scaledUs(a.modelUs, TimeFactors::plausible(factor) ? factor : 1.0);
    const std::int64_t endMs = (std::min(totalUs, INT64_MAX - a.lineUs) + a.lineUs + 999) / 1000;
    const std::int64_t sinceMs = static_cast<std::uint32_t>(nowMs - a.startMs);
    return std::max<std::int64_t>(0, endMs - sinceMs);
}

const MoveTiming::Measured* MoveTiming::lastMeasured(int address) const
{
    if (!valid(address)) return nullptr;
    const Address& a = at_[static_cast<std::size_t>(address)];
    return a.timed ? &a.last : nullptr;
}

}  // namespace kvt
