#pragma once
// What the engine tells about every end of move it sees: where the address
// now stands and what started the move.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panel/motion_guard.h"
#include "stage/axis_position.h"

namespace kvt {

// What a run was started for, and for whom: a served client's name, empty
// for the operator.
struct RunCause {
    MoveKind what = MoveKind::Run;
    std::string client;
};

struct MoveEnd {
    std::uint8_t address = 0;
    double position = 0;
    std::string unit;
    PositionTrust trust = PositionTrust::Unknown;
    RunCause cause;
    std::size_t step = 0;   // of the run, from 1
    std::size_t steps = 0;  // the run's steps, cycles included
};

// "run step 3 of 12", "jog", "stage reset", "move to", "go to"; a client's
// as "client local-1: jog". Fixed English words: scripts read them.
std::string causeText(const MoveEnd& e);

// A move about to go out: what the engine tells before its first frame.
struct MoveIntent {
    std::uint8_t address = 0;
    double travel = 0;
    bool reset = false;  // a stage reset: it ends at 0, whatever its travel
    std::string cause;   // causeText's words
};

class MoveIntents {
public:
    virtual ~MoveIntents() = default;
    // Nothing when the moves may go out; otherwise why they may not (the
    // run ends with it, no frame sent).
    virtual std::optional<std::string> moving(const std::vector<MoveIntent>& moves) = 0;

protected:
    MoveIntents() = default;
    MoveIntents(const MoveIntents&) = default;
    MoveIntents& operator=(const MoveIntents&) = default;
};

class MoveEnds {
public:
    virtual ~MoveEnds() = default;
    virtual void moveEnded(const MoveEnd& e) = 0;

protected:
    MoveEnds() = default;
    MoveEnds(const MoveEnds&) = default;
    MoveEnds& operator=(const MoveEnds&) = default;
};

}  // namespace kvt
