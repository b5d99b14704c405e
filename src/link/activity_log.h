#pragma once
// The activity log (control 1003) and the self-trimming frame trace (1042).
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvt {

class StageCtrl;

class ActivityLog {
public:
    explicit ActivityLog(StageCtrl& c) : c_(c) {}

    const std::string& text() const { return text_; }
    int lines() const { return lines_; }
    const std::string& trace() const { return trace_; }

    // Replaces the whole log; lines = the number of lines the writer wrote.
    void replace(const std::string& text, int lines);
    // Appends one reply line (with its CR LF) and traces it.
    void appendReply(const std::string& line);
    // The operator typed into the log: that text is now the log.
    void takeTyped(const std::string& text);
    // Writes the operating hints at the end of start-up.
    void writeHelp();
    // Brings control 1003 up to date: a replaced text is set whole, appended
    // lines are appended (the cost never grows with the log's length).
    void show();
    // Scroll after a serial event: the view's top line becomes `lines`.
    void scroll();

    void setTrace(const std::string& t) { trace_ = t; }
    void traceText(const std::string& t);
    void traceFrame(const std::uint8_t* data, std::size_t n);

private:
    void trim();
    StageCtrl& c_;
    std::string text_;
    int lines_ = 0;
    std::string trace_;
    bool replaced_ = true;
    std::size_t shownLength_ = 0;
};

// The frame trace drops its first 200 characters when it grows past 600.
void trimTrace(std::string& trace);

}  // namespace kvt
