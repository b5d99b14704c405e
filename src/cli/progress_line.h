#pragma once
// stagectl's progress on a terminal: one line, drawn over itself, with a bar,
// the steps done of all and the time left; nothing when standard error is a
// file or a pipe, so that scripts read what they always read.
#include <chrono>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

#include "panel/panel_status.h"

namespace kvt::cli {

// "[########------------]  3/10  剩余 0:00:12"
std::string progressText(const ProgressFigures& f, int barWidth);

bool standardErrorIsTerminal();

class ProgressLine {
public:
    ProgressLine(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}
    bool enabled() const { return enabled_; }
    ~ProgressLine() { clear(); }
    // Draws the run's progress at most five times a second; clears it when
    // no run goes on.
    void update(const PanelStatus& s);
    // Leaves the terminal as it was before the first line.
    void clear();

private:
    std::ostream& out_;
    bool enabled_;
    std::size_t drawn_ = 0;  // characters of the line on the terminal
    std::chrono::steady_clock::time_point last_{};
};

// Passes every byte on to `next`, but lets `before` run first at the start
// of each line: the progress line goes away before the line that would
// overwrite it, and comes back at its next update.
class LineStartHook : public std::streambuf {
public:
    LineStartHook(std::streambuf* next, std::function<void()> before)
        : next_(next), before_(std::move(before))
    {
    }

protected:
    int overflow(int ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override { return next_->pubsync(); }

private:
    std::streambuf* next_;
    std::function<void()> before_;
    bool atLineStart_ = true;
};

}  // namespace kvt::cli
