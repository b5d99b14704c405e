#pragma once
// stagectl session: commands from standard input, one a line, carried out one
// after another on one open port by the same Commands as the one-shot calls,
// so what the panel learned (settings read, positions) stays learned.
//
// Every line read gets exactly one status line, in the order the lines came.
// A command that comes while another goes on waits behind it; `stop` acts at
// once: it stops the run, jog or scan going on and drops what waits. End of
// input (unless `quit` came first) and Ctrl-C do the same and end the session.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "serving/commands.h"
#include "serving/options.h"

class QSocketNotifier;

namespace kvt::cli {

class Session {
public:
    // `waitUntil` runs the event loop until `done` holds; false when the
    // program must end at once (the second Ctrl-C).
    Session(Commands& commands, Output& out, const Options& globals,
            std::function<bool(const std::function<bool()>& done)> waitUntil);
    ~Session();

    // Around each command (the front end's time limit).
    std::function<void()> commandStarts;
    std::function<void()> commandEnds;

    // Reads the lines from `fd` as they come, without blocking the event loop.
    void readFrom(int fd);
    // Bytes of input, as they came; a line ends at '\n'.
    void onInput(const char* data, std::size_t n);
    void onEndOfInput();
    // Ctrl-C: as end of input, even after quit.
    void onInterrupt();

    // Carries out the lines until quit, end of input or Ctrl-C.
    void run();
    // A line was answered with an error (refused, failed or cancelled).
    bool anyFailed() const { return anyFailed_; }

    static constexpr std::size_t kMaxLine = 64 * 1024;

private:
    struct Line {
        std::string command;  // its first word
        std::optional<Options> options;
        std::string error;  // why it is not carried out
    };

    void carryOut();
    void take(const std::string& text);
    // Stops what runs and drops what waits, each answered with `why`.
    void stopAll(const std::string& why);
    void dropWaiting(const std::string& why);
    void answer(const std::string& command, bool ok, const std::string& error);

    Commands& commands_;
    Output& out_;
    const Options& globals_;
    std::function<bool(const std::function<bool()>&)> waitUntil_;
    std::deque<Line> queue_;
    std::string partial_;
    bool overlong_ = false;  // the rest of a line too long is dropped
    bool quitRead_ = false;  // nothing after quit is read
    bool ended_ = false;     // end of input or Ctrl-C: nothing more starts
    bool anyFailed_ = false;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kvt::cli
