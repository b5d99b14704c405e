#pragma once
// Each address's moves timed on the line against the model of time. The model
// takes a move's counts at one per pulse period; a controller may take more.
// When an address's moves keep taking a different time than the model says,
// its time factor (in its record, and so in the profile) is corrected, and the
// estimate, the time left, the plot and the deadlines follow the controller.
#include <array>
#include <cstdint>

#include "stage/address_records.h"

namespace kvt {

class MoveTiming {
public:
    // A move more than this far off what the factor says deviates.
    static constexpr double kTolerance = 0.2;
    // This many deviating moves in a row, all the same way, correct the factor.
    static constexpr int kMovesToCorrect = 3;
    // Shorter moves are not timed: a tick and the host's latency would be a
    // large part of them.
    static constexpr std::int64_t kShortestUs = 300000;

    explicit MoveTiming(AddressRecords& records) : records_(records) {}

    // A move at `address` began at `tickMs`: `modelUs` is the model's time of
    // the move alone, `lineUs` what the span from `tickMs` to its end's
    // arrival holds besides (the start frame and the end's reply), `travel`
    // in the address's unit.
    void started(int address, std::uint32_t tickMs, std::int64_t modelUs, std::int64_t lineUs,
                 double travel, int speedIndex);
    // Its start was acknowledged as it began to move: the span runs from here,
    // up to its end's arrival, both one reply later than the move.
    void acknowledged(int address, std::uint32_t tickMs);
    // Its end came and it ran whole: the move is measured. True when this
    // corrected the address's factor.
    bool ended(int address, std::uint32_t tickMs);
    // Stopped, cut short or timed out: the move is not measured.
    void dropped(int address);

    // Milliseconds the move under way at `address` still takes as its factor
    // says (0 once overdue); -1 when none was started. Meaningful while the
    // engine says the address moves.
    std::int64_t remainingMs(int address, std::uint32_t nowMs) const;

    // The last move timed at an address.
    struct Measured {
        int speedIndex = 0;
        double unitsPerSecond = 0;  // its travel over its time
    };
    // Null until a move at `address` was timed since start-up.
    const Measured* lastMeasured(int address) const;

private:
    struct Address {
        bool underway = false;
        std::uint32_t startMs = 0;
        std::int64_t modelUs = 0;
        std::int64_t lineUs = 0;
        double travel = 0;
        int speedIndex = 0;
        // Deviating moves in a row, the way they deviate, and their sums.
        int streak = 0;
        bool slower = false;
        double measuredSum = 0;
        double modelSum = 0;
        bool timed = false;
        Measured last;
    };
    static bool valid(int address) { return address >= 1 && address <= 15; }
    void judge(int address, Address& a, double measuredUs);

    AddressRecords& records_;
    std::array<Address, 16> at_{};
};

}  // namespace kvt
