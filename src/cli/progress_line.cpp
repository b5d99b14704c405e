/*
 * Draws a run's progress over one terminal line and takes it away again before other output.
 * drawn_ ties the steps together: zero means nothing is on the terminal, otherwise it is the width
 * that has to be wiped.
 */
#include "cli/progress_line.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/texts.h"
#include "program/run_estimate.h"

namespace kvt::cli {

std::string progressText(const ProgressFigures& f, int barWidth)
{
    // An empty run would divide by zero; with 0 of 0 the bar is simply all dashes.
    const std::size_t total = std::max<std::size_t>(f.total, 1);
    // Rounds down: 3 of 10 at width 20 gives 6 '#' and 14 '-'. done must not exceed total, or the
    // count of dashes would go negative.
    const auto filled = static_cast<int>(f.done * static_cast<std::size_t>(barWidth) / total);
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(barWidth - filled), '-') + "]  ";
    line += std::to_string(f.done) + "/" + std::to_string(f.total) + "  ";
    line += fill(kTimeLeft, formatDuration(f.leftMs));
    return line;
}

bool standardErrorIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void ProgressLine::update(const PanelStatus& s)
{
    if (!enabled_) return;
    if (!s.running) return clear();
    const auto now = std::chrono::steady_clock::now();
    // Only a redraw is held back; the first line after clear() appears at once.
    if (drawn_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    const std::string line = progressText(s.progress, 20);
    // Spaces wipe what a longer line before left behind.
    out_ << '\r' << line;
    if (line.size() < drawn_) out_ << std::string(drawn_ - line.size(), ' ');
    out_ << std::flush;
    // Keeps the widest line: after 40 characters a line of 38 gets two spaces, and clear() still
    // wipes 40.
    drawn_ = std::max(drawn_, line.size());
}

void ProgressLine::clear()
{
    if (!drawn_) return;
    out_ << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
    drawn_ = 0;
}

int LineStartHook::overflow(int ch)
{
    // eof carries no character, so there is nothing to pass on, and not_eof reports success.
    if (ch == traits_type::eof()) return traits_type::not_eof(ch);
    const char c = static_cast<char>(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

std::streamsize LineStartHook::xsputn(const char* s, std::streamsize n)
{
    // Runs before_ at most once per write, however many lines the block holds, and not when the
    // write goes on with a line already begun.
    if (n > 0 && atLineStart_) before_();
    if (n > 0) atLineStart_ = s[n - 1] == '\n';
    return next_->sputn(s, n);
}

}  // namespace kvt::cli
