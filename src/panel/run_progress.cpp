#include "panel/run_progress.h"

#include <algorithm>

namespace kvt {

void RunProgress::start(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t cycles,
                        std::uint32_t nowMs, const TimeFactors& factors)
{
    estimate_ = estimateRun(steps, mode, cycles, factors);
    startMs_ = nowMs;
    lastDoneMs_ = nowMs;
    done_ = 0;
}

void RunProgress::stepsDone(std::size_t done, std::uint32_t nowMs)
{
    done_ = done;
    lastDoneMs_ = nowMs;
}

ProgressFigures RunProgress::at(std::uint32_t nowMs) const
{
    ProgressFigures f;
    f.total = estimate_.steps();
    f.done = std::min(done_, f.total);
    // Tick counts wrap after 49 days; differences stay right across the wrap.
    f.elapsedMs = static_cast<std::uint32_t>(nowMs - startMs_);
    const std::int64_t sinceDone = static_cast<std::uint32_t>(nowMs - lastDoneMs_);
    const std::int64_t doneUs = f.done == 0 ? 0 : estimate_.stepEndUs(f.done - 1);
    // What is left of the estimate from the last step that ended: a run that
    // is slower or faster than estimated is corrected at every step.
    f.leftMs = std::max<std::int64_t>(0, (estimate_.totalUs - doneUs) / 1000 - sinceDone);
    return f;
}

}  // namespace kvt
