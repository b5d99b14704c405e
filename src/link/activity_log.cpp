#include "link/activity_log.h"

#include <algorithm>
#include <utility>

#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"

namespace kvt {

namespace {

// Appending starts a new piece rather than grow one past this size, so the
// text is never copied whole when it grows.
constexpr std::size_t kPieceSize = 64 * 1024;

}  // namespace

void trimTrace(std::string& trace)
{
    if (trace.size() > 600) trace.erase(0, 200);
}

std::string ActivityLog::text() const
{
    std::string all;
    all.reserve(size_);
    for (const auto& p : pieces_) all += p;
    return all;
}

void ActivityLog::replace(std::string text, int lines)
{
    pieces_.clear();
    size_ = text.size();
    if (!text.empty()) pieces_.push_back(std::move(text));
    lines_ = lines;
    unshown_.clear();
    replaced_ = true;
}

void ActivityLog::append(const std::string& t)
{
    if (pieces_.empty() || pieces_.back().size() + t.size() > kPieceSize) {
        pieces_.emplace_back();
        pieces_.back().reserve(std::max(kPieceSize, t.size()));
    }
    pieces_.back() += t;
    size_ += t.size();
    if (!replaced_) unshown_ += t;
}

void ActivityLog::appendLine(const std::string& line)
{
    append(line);
    ++lines_;
}

void ActivityLog::appendReply(const std::string& line)
{
    append(line);
    ++lines_;
    if (replyObserver_) replyObserver_(line);
    traceText(line);
}

std::string ActivityLog::helpText()
{
    std::string help = kvt::text(TxtHelp1);
    for (int i = 0; i < 10; ++i) help += "\r\n";
    help += kvt::text(TxtHelp2);
    help += "\r\n";
    return help;
}

void ActivityLog::writeHelp()
{
    replace(helpText(), 0);
}

void ActivityLog::show()
{
    // The log is the panel's own record: a view that let something be typed
    // into it gets the whole text back.
    if (replaced_ || view_.edited(LogEdit)) {
        // A listing just put in is one piece: no copy of it is made to join it.
        if (pieces_.size() == 1)
            view_.setText(LogEdit, pieces_.front());
        else
            view_.setText(LogEdit, text());
        replaced_ = false;
    } else if (!unshown_.empty()) {
        view_.appendText(LogEdit, unshown_);
    }
    unshown_.clear();
}

void ActivityLog::scroll() { view_.scrollTo(LogEdit, lines_); }

void ActivityLog::traceText(const std::string& t)
{
    trace_ += t;
    trimTrace(trace_);
    screen_.refresh();
}

void ActivityLog::traceFrame(const std::uint8_t* data, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < n; ++i) {
        trace_ += digits[data[i] >> 4];
        trace_ += digits[data[i] & 0xF];
        trace_ += ' ';
    }
    trace_ += "\r\n";
    trimTrace(trace_);
    screen_.refresh();
}

}  // namespace kvt
