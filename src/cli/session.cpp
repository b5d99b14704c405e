#include "cli/session.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace kvt::cli {

Session::Session(Commands& commands, Output& out, const Options& globals,
                 std::function<bool(const std::function<bool()>&)> waitUntil)
    : commands_(commands),
      out_(out),
      globals_(globals),
      waitUntil_(std::move(waitUntil))
{
}

Session::~Session() = default;

void Session::readFrom(int fd)
{
    fd_ = fd;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buf[4096];
        // The notifier says a read will not block; one read per wake-up.
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) return onInput(buf, static_cast<std::size_t>(n));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        notifier_->setEnabled(false);
        onEndOfInput();
    });
}

void Session::onInput(const char* data, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        if (data[i] == '\n') {
            if (overlong_)
                overlong_ = false;
            else
                take(partial_);
            partial_.clear();
        } else if (!overlong_) {
            partial_ += data[i];
            if (partial_.size() > kMaxLine) {
                partial_.clear();
                overlong_ = true;
                if (!quitRead_ && !ended_)
                    queue_.push_back({"", {}, "the line is longer than " + std::to_string(kMaxLine) +
                                                  " bytes"});
            }
        }
    }
}

void Session::onEndOfInput()
{
    // A last line without its newline still counts.
    if (!partial_.empty() && !overlong_) take(partial_);
    partial_.clear();
    if (quitRead_) return;  // quit said how to end: after what is queued
    ended_ = true;
    stopAll("cancelled: end of input");
}

void Session::onInterrupt()
{
    ended_ = true;
    stopAll("cancelled: interrupted");
}

void Session::take(const std::string& text)
{
    if (quitRead_ || ended_) return;
    std::string why;
    const auto words = splitLine(text, why);
    if (!words) {
        queue_.push_back({"", {}, why});
        return;
    }
    if (words->empty()) return;  // blank, or a comment
    ParseResult parsed = parseSessionCommand(*words, globals_);
    Line line{(*words)[0], std::move(parsed.options), parsed.error};
    if (line.options && line.options->command == Command::Stop) stopAll("cancelled by stop");
    if (line.options && line.options->command == Command::Quit) quitRead_ = true;
    queue_.push_back(std::move(line));
}

void Session::stopAll(const std::string& why)
{
    dropWaiting(why);
    // Also a run that an earlier command left going on past its time limit.
    commands_.stop();
}

void Session::dropWaiting(const std::string& why)
{
    for (Line& l : queue_) {
        // A stop has acted already; quit still ends the session.
        if (l.options && (l.options->command == Command::Quit || l.options->command == Command::Stop))
            continue;
        if (l.options) l.error = why;
        l.options.reset();
    }
}

void Session::answer(const std::string& command, bool ok, const std::string& error)
{
    if (!ok) anyFailed_ = true;
    out_.done(command, ok, oneLine(error));
}

void Session::run()
{
    carryOut();
    // What a command left going on past its time limit stops too; a stopped
    // run ends after the move on the line, and the port closes after it.
    commands_.stop();
    waitUntil_([&] { return commands_.idle(); });
}

void Session::carryOut()
{
    for (;;) {
        if (queue_.empty()) {
            if (ended_) return;
            if (!waitUntil_([&] { return !queue_.empty() || ended_; })) {
                ended_ = true;  // the second Ctrl-C came first
                dropWaiting("cancelled: interrupted");
            }
            continue;
        }
        Line line = std::move(queue_.front());
        queue_.pop_front();
        if (!line.options) {
            answer(line.command, false, line.error);
            continue;
        }
        const Command c = line.options->command;
        if (c == Command::Stop) {  // it acted when it was read
            answer(line.command, true, "");
            continue;
        }
        if (c == Command::Quit) {
            answer(line.command, true, "");
            return;
        }
        if (commandStarts) commandStarts();
        const int status = commands_.run(*line.options);
        if (commandEnds) commandEnds();
        // The second Ctrl-C: this command and those waiting end unfinished,
        // each still answered.
        if (out_.muted && out_.muted()) {
            answer(line.command, false, "interrupted");
            ended_ = true;
            dropWaiting("cancelled: interrupted");
            continue;
        }
        answer(line.command, status == 0, commands_.failure());
    }
}

}  // namespace kvt::cli
