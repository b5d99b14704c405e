#pragma once
// The position log: every end of move appended to a CSV file as one line,
// written and flushed whole, so that a crash leaves every finished line.
// A file that cannot be written is said once and the log goes off; the run
// goes on as it would without it.
#include <cstdio>
#include <string>

#include "panel/move_ends.h"

namespace kvt {

class Screen;
class WallClock;

// The header a new or empty file starts with.
inline constexpr const char* kPositionLogHeader = "time,address,position,unit,trust,cause";

// The line of one end of move, without its line end.
std::string positionLogLine(const std::string& time, const MoveEnd& e);

class PositionLog : public MoveEnds {
public:
    PositionLog(Screen& screen, WallClock& wall) : screen_(screen), wall_(&wall) {}
    ~PositionLog() override;
    PositionLog(const PositionLog&) = delete;
    PositionLog& operator=(const PositionLog&) = delete;

    // From now on every end of move goes to `path` (appended; the header
    // first when the file is new or empty). False, and why for the operator,
    // when it cannot be opened or written: the log goes on as it was.
    bool start(const std::string& path, std::string& why);
    void stop();
    bool on() const { return file_ != nullptr; }
    // The file written now, or last.
    const std::string& path() const { return path_; }
    // Why the log went off by itself; empty while it did not.
    const std::string& problem() const { return problem_; }

    void moveEnded(const MoveEnd& e) override;
    // A write that failed is said after the event that found it, not in the
    // middle of the engine's handling of a reply. True when it said one.
    bool tellProblem();

    void useWallClock(WallClock& wall) { wall_ = &wall; }

private:
    void close();

    Screen& screen_;
    WallClock* wall_;
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string problem_;
    bool untold_ = false;
};

}  // namespace kvt
