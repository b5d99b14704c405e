#pragma once
// How long a run takes, from the one model of time: every frame the engine
// will send and every reply it waits for at 9600 baud (a setting a controller
// already holds is not sent again), every move at the pulse rate of its speed
// index (times the address's factor, as its moves were timed on the line),
// every delay, and the synchronized modes' pauses. The window,
// stagectl and the progress display ask it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/timing.h"
#include "program/motion_program.h"

namespace kvt {

struct RunEstimate {
    // Times are held at kLongestUs rather than wrap: a file may ask for
    // billions of years of moves, and the run accepts it.
    static constexpr std::int64_t kLongestUs = INT64_MAX;
    std::int64_t totalUs = 0;
    // The run lasts longer than any time the estimate can hold.
    bool beyondRange() const { return totalUs == kLongestUs; }
    // Each address's travel over the whole run, in its own unit.
    std::map<int, double> netTravel;

    // Run steps: the program `cycles` times over.
    std::size_t steps() const { return count_ * cycles_; }
    // Microseconds from the run's start until run step i is counted done
    // (its move ended, its delay waited, its group over).
    std::int64_t stepEndUs(std::size_t i) const;
    // Microseconds from the run's start until run step i's move starts (its
    // start frame has gone out; a synchronized group's moves start together).
    std::int64_t moveStartUs(std::size_t i) const;

    // Every cycle after the first costs the same, so two are kept whatever
    // the cycle count: memory follows the program, not the run.
    std::vector<std::int64_t> firstTwo;
    std::vector<std::int64_t> moveStarts;  // beside firstTwo
    std::size_t count_ = 0;
    std::size_t cycles_ = 0;
    // What the moves were scaled by, so that a path drawn from this estimate
    // agrees with it.
    TimeFactors factors;

    // How long step s's move takes here.
    std::int64_t moveUs(const ProgramStep& s) const
    {
        return scaledUs(moveTimeUs(s.pulseValue(), s.speedIndex), factors.of(s.address));
    }
};

RunEstimate estimateRun(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t cycles,
                        const TimeFactors& factors = {});

// "h:mm:ss" for a duration shown to the operator (whole seconds, rounded up
// so that a run never shows 0:00:00 while it still goes).
std::string formatDuration(std::int64_t ms);

}  // namespace kvt
