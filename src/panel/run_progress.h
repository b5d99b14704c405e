#pragma once
// How far a run or jog is: steps done of all, time since its start, and time
// left from the run estimate, corrected at every step that ends.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "program/run_estimate.h"

namespace kvt {

struct ProgressFigures {
    std::size_t done = 0;
    std::size_t total = 0;
    std::int64_t elapsedMs = 0;
    std::int64_t leftMs = 0;
};

class RunProgress {
public:
    void start(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t cycles,
               std::uint32_t nowMs, const TimeFactors& factors = {});
    void stepsDone(std::size_t done, std::uint32_t nowMs);
    ProgressFigures at(std::uint32_t nowMs) const;

private:
    RunEstimate estimate_;
    std::uint32_t startMs_ = 0;
    std::uint32_t lastDoneMs_ = 0;
    std::size_t done_ = 0;
};

}  // namespace kvt
