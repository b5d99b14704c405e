#pragma once
// The one model of time on the line: a byte takes 10 bits at 9600 baud, a
// move takes its pulses at the pulse rate of its speed index. Reply
// deadlines, the run estimate and progress all use these.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kvt {

// The controllers' pulse rates, pulses per second, by speed index.
struct SpeedTable {
    static constexpr int kMaxIndex = 19;
    // The rate of an index 1..19; 0 for any other index.
    static int rate(int index);
};

constexpr int kLineBaud = 9600;
constexpr std::size_t kFrameBytes = 10;  // 0x11 0x11 '@' and seven bytes
constexpr std::size_t kReplyBytes = 10;  // marker, filler, '#' and seven bytes
// A parameter read or write, all its requests together, gets this long.
constexpr int kSettingsTimeoutMs = 5000;
// The longest delay a step may hold: the panel's own field stops there.
constexpr std::int32_t kMaxDelayMs = 16777215;

// Microseconds `bytes` take on the line.
std::int64_t lineTimeUs(std::size_t bytes);
// A request and its reply.
inline std::int64_t exchangeUs()
{
    return lineTimeUs(kFrameBytes + kReplyBytes);
}
// A move of `pulses` at speed index `speedIndex` (1..19); 0 for an index the
// table does not hold.
std::int64_t moveTimeUs(std::uint32_t pulses, int speedIndex);

// How many times longer than the model an address's moves take, as timed on
// the line (1: as the model says). Only the move itself is scaled, never the
// line's bytes.
struct TimeFactors {
    // The range a factor is taken from; outside it a measurement or a stored
    // value is not believed.
    static constexpr double kLeast = 1.0 / 16;
    static constexpr double kMost = 16.0;
    static bool plausible(double f) { return f >= kLeast && f <= kMost; }

    TimeFactors() { byAddress.fill(1.0); }
    // 1 for an address outside 1..15.
    double of(int address) const
    {
        return address >= 1 && address <= 15 ? byAddress[static_cast<std::size_t>(address)] : 1.0;
    }
    std::array<double, 16> byAddress;  // index 1..15 used
};

// `us` times `factor`, held at INT64_MAX rather than wrap; exactly `us` at 1.
std::int64_t scaledUs(std::int64_t us, double factor);
// What a reply deadline allows for a move: never less than the model's time,
// longer when the address's moves were found slower.
inline std::int64_t deadlineMoveUs(std::int64_t moveUs, double factor)
{
    return factor > 1 ? scaledUs(moveUs, factor) : moveUs;
}

// How long the panel waits for the reply to a request before it gives up:
// the exchange's line time plus, for a start, the move's time, with a margin
// (see timing.cpp).
std::int64_t replyDeadlineMs(std::int64_t moveUs);

}  // namespace kvt
