#include "base/timing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kvt {

namespace {

constexpr std::array<int, SpeedTable::kMaxIndex + 1> kRates = {
    0,    1174, 1233, 1303, 1382, 1465, 1565, 1675, 1803, 1952,
    2133, 2344, 2612, 2950, 3351, 3926, 4671, 5872, 7899, 23697};

// A controller ramps up from its start speed, so a move takes longer than its
// pulses at full rate; doubling the move time covers any ramp the register
// allows. The fixed part covers a USB adapter's latency, a busy host and the
// controller's own turnaround, none of which the line model knows.
constexpr std::int64_t kMoveFactor = 2;
constexpr std::int64_t kFixedMarginMs = 2000;

}  // namespace

int SpeedTable::rate(int index)
{
    return index >= 1 && index <= kMaxIndex ? kRates[static_cast<std::size_t>(index)] : 0;
}

std::int64_t lineTimeUs(std::size_t bytes)
{
    return static_cast<std::int64_t>(bytes) * 10 * 1000000 / kLineBaud;
}

std::int64_t moveTimeUs(std::uint32_t pulses, int speedIndex)
{
    const int rate = SpeedTable::rate(speedIndex);
    if (rate <= 0) return 0;
    return static_cast<std::int64_t>(pulses) * 1000000 / rate;
}

std::int64_t scaledUs(std::int64_t us, double factor)
{
    if (factor == 1.0 || us <= 0) return us;
    const double v = static_cast<double>(us) * factor;
    if (!(v >= 0)) return 0;
    // 2^63 is the first double past the range.
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return std::llround(v);
}

std::int64_t replyDeadlineMs(std::int64_t moveUs)
{
    const std::int64_t us = exchangeUs() + kMoveFactor * std::max<std::int64_t>(moveUs, 0);
    return (us + 999) / 1000 + kFixedMarginMs;
}

}  // namespace kvt
