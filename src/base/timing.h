#pragma once
// The one model of time on the line: a byte takes 10 bits at 9600 baud, a
// move takes its pulses at the pulse rate of its speed index. Reply
// deadlines, the run estimate and progress all use these.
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

// How long the panel waits for the reply to a request before it gives up:
// the exchange's line time plus, for a start, the move's time, with a margin
// (see timing.cpp).
std::int64_t replyDeadlineMs(std::int64_t moveUs);

}  // namespace kvt
