/*
 * Tracks which members of a synchronized group are armed, moving or done. Members are indexed by
 * address from 1, so n may be at most 4.
 */
#include "panel/sync_group.h"

#include <algorithm>
#include <limits>

namespace kvt {

void SyncGroup::clear()
{
    for (GroupMember& m : members_) {
        m.done = false;
        m.armed = false;
        m.moving = false;
    }
}

int SyncGroup::armedCount(int n) const
{
    int armed = 0;
    for (int k = 1; k <= n; ++k) armed += members_[k].armed ? 1 : 0;
    return armed;
}

bool SyncGroup::allDone(int n) const
{
    for (int k = 1; k <= n; ++k)
        if (!members_[k].done) return false;
    return true;
}

std::int64_t SyncGroup::launch(int n)
{
    std::int64_t longest = 0;
    // Moves of 3, 7 and 5 seconds return 7; with n at 0 the result is 0.
    for (int k = 1; k <= n; ++k) {
        members_[k].armed = false;
        members_[k].moving = true;
        longest = std::max(longest, members_[k].seconds);
    }
    return longest;
}

}  // namespace kvt
