#include "link/activity_log.h"

#include "panel/stage_ctrl.h"

namespace kvt {

void trimTrace(std::string& trace)
{
    if (trace.size() > 600) trace.erase(0, 200);
}

void ActivityLog::replace(const std::string& text, int lines)
{
    text_ = text;
    lines_ = lines;
    replaced_ = true;
}

void ActivityLog::appendReply(const std::string& line)
{
    text_ += line;
    ++lines_;
    traceText(line);
}

void ActivityLog::takeTyped(const std::string& text)
{
    text_ = text;
    replaced_ = false;
    shownLength_ = text_.size();
}

void ActivityLog::writeHelp()
{
    std::string help = kvt::text(TxtHelp1);
    for (int i = 0; i < 10; ++i) help += "\r\n";
    help += kvt::text(TxtHelp2);
    help += "\r\n";
    replace(help, 0);
}

void ActivityLog::show()
{
    if (replaced_) {
        c_.view.setText(LogEdit, text_);
        replaced_ = false;
    } else if (text_.size() > shownLength_) {
        c_.view.appendText(LogEdit, text_.substr(shownLength_));
    } else {
        return;
    }
    shownLength_ = text_.size();
}

void ActivityLog::scroll() { c_.view.scrollTo(LogEdit, lines_); }

void ActivityLog::trim() { trimTrace(trace_); }

void ActivityLog::traceText(const std::string& t)
{
    trace_ += t;
    trim();
    c_.panel.refreshPanel();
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
    trim();
    c_.panel.refreshPanel();
}

}  // namespace kvt
