#pragma once
// How long a run takes, from the one model of time: every frame the engine
// will send and every reply it waits for at 9600 baud (a setting a controller
// already holds is not sent again), every move at the pulse rate of its speed
// index, every delay, and the synchronized modes' pauses and their 100 ms
// watch. The window, stagectl and the progress display ask it.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "program/motion_program.h"

namespace kvt {

struct RunEstimate {
    std::int64_t totalUs = 0;
    // Microseconds from the run's start to the end of each run step (the
    // program `cycles` times over), for progress and time left.
    std::vector<std::int64_t> stepEndUs;
    // Each address's travel over the whole run, in its own unit.
    std::map<int, double> netTravel;
};

RunEstimate estimateRun(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t cycles);

}  // namespace kvt
