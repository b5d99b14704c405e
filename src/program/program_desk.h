#pragma once
// The operator's program as a feature sees it: the steps, the state of the
// writing (mode, automatic order, the group being written), and emptying it
// with the counters the panel shows for it.
namespace kvt {

class MotionProgram;
struct ProgramState;

class ProgramDesk {
public:
    virtual ~ProgramDesk() = default;
    virtual MotionProgram& motionProgram() = 0;
    virtual ProgramState& programState() = 0;
    virtual void emptyProgram() = 0;

protected:
    ProgramDesk() = default;
    ProgramDesk(const ProgramDesk&) = default;
    ProgramDesk& operator=(const ProgramDesk&) = default;
};

}  // namespace kvt
