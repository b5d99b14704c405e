/*
 * Answers for a run mode its group size and file extension, both from one table indexed by the
 * mode's value.
 */
#include "base/run_mode.h"

namespace kvt {

namespace {

struct RunModeRow {
    int groupSize;
    const char* extension;
};

// Sequential, Sync2, Sync3, Sync4.
constexpr RunModeRow kRunModes[] = {{1, ".sc1"}, {2, ".sc2"}, {3, ".sc3"}, {4, ".sc4"}};

const RunModeRow& rowOf(RunMode m)
{
    const auto i = static_cast<unsigned>(m);
    // Negative values turn large in the cast, so they too get the first row.
    return kRunModes[i < 4 ? i : 0];
}

}  // namespace

int groupSize(RunMode m)
{
    return rowOf(m).groupSize;
}

const char* fileExtension(RunMode m)
{
    return rowOf(m).extension;
}

}  // namespace kvt
