#pragma once
// Everything stagectl prints on standard output goes through here: as the
// lines it always printed, or with --json as one JSON object a line. The end
// of a command is a status line in a session ("ok" / "error: TEXT") and a
// "done" object with --json; a plain one-shot command prints none.
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class QJsonObject;

namespace kvt::cli {

// Something a command found out: a text, a whole number, a number, numbers by
// bus address, or a list of addresses or names.
using Value = std::variant<std::string, std::int64_t, double, std::map<int, double>,
                           std::vector<int>, std::vector<std::string>>;

class Output {
public:
    Output(std::ostream& out, bool json) : out_(&out), json_(json) {}

    // A served client's commands print into its own stream, in its own form.
    void setStream(std::ostream& out) { out_ = &out; }
    void setJson(bool json) { json_ = json; }

    // Nothing more is printed once this says so (the second Ctrl-C), but
    // the end of a command.
    std::function<bool()> muted;
    // Standard output could not be written (its reader went away); once.
    std::function<void()> closed;
    // A session answers every command with a status line.
    bool statusLines = false;
    // A served client: a command prints one line only, "ok" with its results
    // or "error: TEXT" (oneLineAnswer), so that a query and one read match.
    bool answerLines = false;

    bool json() const { return json_; }

    void frame(const std::string& hex);  // --verbose: a frame written
    void reply(const std::string& line);  // a reply line of the log
    void message(const std::string& text);  // a message box
    void question(const std::string& text, bool answer);
    void note(const std::string& text);  // --verbose: what the port did

    // A result of the running command: `line` is printed at once without
    // --json (nothing when empty); with --json the value goes into "done".
    void value(const std::string& key, const Value& v, const std::string& line);
    // The end of a command. Results given since the last end go with it.
    void done(const std::string& command, bool ok, const std::string& error);

    // Results given but not yet ended, set aside while another client is answered.
    using Results = std::vector<std::pair<std::string, Value>>;
    Results setAside() { return std::exchange(results_, {}); }
    void putBack(Results r) { results_ = std::move(r); }

    // The last message box shown since forgetMessage(), printed or muted: the
    // panel's own word for why a command failed.
    const std::string& lastMessage() const { return lastMessage_; }
    void forgetMessage() { lastMessage_.clear(); }

    // An event of a served client's watch, as a line in this output's form.
    void watchEvent(const std::string& name, const std::vector<std::pair<std::string, Value>>& fields,
                    const std::string& line);

private:
    void event(const std::string& name, const std::vector<std::pair<std::string, Value>>& fields);
    void text(const std::string& line, bool evenMuted = false);
    void write(const QJsonObject& o, bool evenMuted = false);
    void put(const std::string& line);

    std::ostream* out_;
    bool json_;
    std::vector<std::pair<std::string, Value>> results_;
    std::string lastMessage_;
    bool closedSaid_ = false;
};

// A status or answer line is one line, whatever a message said.
std::string oneLine(std::string s);

// A command's one answer line: "ok position 1 0.5 mm known", "ok scan @1 @2".
std::string oneLineAnswer(const std::string& command,
                          const std::vector<std::pair<std::string, Value>>& results);

}  // namespace kvt::cli
