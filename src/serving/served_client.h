#pragma once
// What the parts of ServedClients share: one client's state.
#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

#include "serving/options.h"
#include "serve/client_lines.h"
#include "serve/client_output.h"
#include "serving/served_clients.h"

namespace kvt::cli {

// What a command's lines become for one client: gathered, then queued for
// its socket a line at a time (Output flushes after each).
class ClientBuf : public std::streambuf {
public:
    explicit ClientBuf(std::function<void(std::string&&)> flush) : flush_(std::move(flush)) {}

protected:
    int_type overflow(int_type ch) override
    {
        if (ch != traits_type::eof()) staged_ += static_cast<char>(ch);
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        staged_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override
    {
        if (!staged_.empty()) flush_(std::move(staged_));
        staged_.clear();
        return 0;
    }

private:
    std::function<void(std::string&&)> flush_;
    std::string staged_;
};

class NullBuf : public std::streambuf {
protected:
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
};

inline bool isQuery(const Options& o)
{
    switch (o.command) {
        case Command::Status:
        case Command::Estimate:
        case Command::Ports:
            return true;
        case Command::Position:
            return !o.confirm;
        case Command::Limits:
            return !o.limits;
        case Command::Marks:
            return o.marksWords.empty();
        default:
            return false;
    }
}

struct ServedClient {
    ServedClient(int id, std::string name, std::string token, std::function<void(std::string&&)> flush)
        : id(id), name(std::move(name)), lines(std::move(token)), buf(std::move(flush)), stream(&buf)
    {
    }
    int id;
    std::string name;
    serve::ClientLines lines;
    serve::ClientOutput output;
    struct Waiting {
        serve::ClientInput in;
        bool acted = false;  // a stop, which acted when it was read
    };
    std::deque<Waiting> queue;
    bool verbose = false, json = false, watch = false, yes = false;
    bool gone = false;
    bool closing = false;  // quit, a refusal or a flood: nothing more is read
    serve::Reach reach = serve::Reach::Local;
    bool refused = false;           // turned away at the door: in no count
    bool failedAuthNoted = false;
    ClientBuf buf;
    std::ostream stream;
};

// Milliseconds of a steady clock, for the door's count of failed auths.
std::int64_t doorClockMs();

struct ServedClients::Snapshot {
    std::map<int, std::string> positions;
    bool running = false;
    std::size_t done = 0, total = 0;
    std::string stopping;
};

}  // namespace kvt::cli
