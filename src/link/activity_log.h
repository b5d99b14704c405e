#pragma once
// The activity log (control 1003) and the self-trimming frame trace (1042).
//
// The log has no length limit and is never trimmed, so a reply line must cost
// the same with ten lines or a million in it: the text is kept in pieces of
// bounded size (appending never copies what is there) and the view receives
// only what was appended since it was last brought up to date.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvt {

class Screen;
class View;

class ActivityLog {
public:
    // Reply lines are also handed to `replyObserver` when it is set.
    ActivityLog(View& view, Screen& screen,
                const std::function<void(const std::string&)>& replyObserver)
        : view_(view), screen_(screen), replyObserver_(replyObserver)
    {
    }

    // The whole text (joined from its pieces: for readers, not for every event).
    std::string text() const;
    std::size_t size() const { return size_; }
    // Lines written since the text was last replaced: the scroll distance.
    int lines() const { return lines_; }
    const std::string& trace() const { return trace_; }

    // Replaces the whole log; lines = the number of lines the writer wrote.
    // By value: a million-line listing is moved in, not copied.
    void replace(std::string text, int lines);
    // Appends one line of the panel's own (with its CR LF) and counts it.
    void appendLine(const std::string& line);
    // Appends one reply line (with its CR LF), counts it and traces it.
    void appendReply(const std::string& line);
    // The operating hints, written once at the end of start-up.
    void writeHelp();
    // The hints as writeHelp writes them in the current language.
    static std::string helpText();
    // Brings control 1003 up to date: a replaced text (or one the operator
    // typed over) is set whole, appended lines are appended.
    void show();
    // Scroll after a serial event: the view's top line becomes `lines`.
    void scroll();

    // The trace's start value.
    void setTrace(const std::string& t) { trace_ = t; }
    // Appends a text as it is (no separator, no line end), trims, refreshes.
    void traceText(const std::string& t);
    // Appends each byte as two upper-case hex digits and a space, then CR LF;
    // trims, refreshes.
    void traceFrame(const std::uint8_t* data, std::size_t n);

private:
    void append(const std::string& t);

    View& view_;
    Screen& screen_;
    const std::function<void(const std::string&)>& replyObserver_;
    std::vector<std::string> pieces_;
    std::size_t size_ = 0;
    int lines_ = 0;
    std::string unshown_;  // appended since the view was last brought up to date
    bool replaced_ = true;
    std::string trace_;
};

// The frame trace drops its first 200 characters when it grows past 600.
void trimTrace(std::string& trace);

}  // namespace kvt
