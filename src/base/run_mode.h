#pragma once
// How a program runs: one controller after another, or groups of 2, 3 or 4.

namespace kvt {

enum class RunMode : int { Sequential = 0, Sync2 = 1, Sync3 = 2, Sync4 = 3 };

// Group size 1..4 and file extension ".sc1".. of a run mode.
int groupSize(RunMode m);
const char* fileExtension(RunMode m);

}  // namespace kvt
