#pragma once
// The members @1..@4 of the synchronized group being armed or moving.
#include <array>
#include <cstdint>

namespace kvt {

struct GroupMember {
    bool armed = false;        // its start flag was acknowledged
    bool done = false;         // it reported its end since the broadcast
    bool moving = false;       // started by the broadcast, end not yet seen
    double travel = 0;         // what its move adds to its position
    std::int64_t seconds = 0;  // how long its move takes, whole seconds
    std::int64_t moveUs = 0;   // the model's time of its move
    int speedIndex = 0;
};

class SyncGroup {
public:
    GroupMember& operator[](int address) { return members_[address]; }
    const GroupMember& operator[](int address) const { return members_[address]; }

    // No member is armed, moving or done. Travel and time are set again at
    // each arming.
    void clear();
    // Of the first n members.
    int armedCount(int n) const;
    bool allDone(int n) const;
    // The broadcast went to the first n members: they move now. Returns the
    // longest of their moves in seconds.
    std::int64_t launch(int n);

private:
    std::array<GroupMember, 5> members_{};  // index 1..4 used
};

}  // namespace kvt
