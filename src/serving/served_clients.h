#pragma once
// The programs served the line (scripts, PyVISA, MATLAB, LabVIEW): each
// client's command lines, answered in its order, carried out by the same
// Commands as a session. Socket-free: the server hands it bytes and writes
// what waits for each client.
//
// The line is one resource. A command that needs it while another client's
// command or the window holds it is refused at once ("error: line busy
// (...)"), never queued behind another's work; a client's own commands queue.
// Queries (status, position, limits, estimate, ports, *IDN?) and a client's
// own settings are answered at once from what the panel keeps. `stop` from
// any client stops what runs and cancels what waits, its own lines before it
// too. A client that goes away stops its run after the move on the line.
//
// Clients take turns: a read answers one of its lines at once, the rest are
// answered one a turn (wantsPump), so that no client holds the event loop.
// A client with kMaxWaitingLines lines or kMaxWaitingBytes waiting is not
// read until they are answered.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "serving/commands.h"
#include "serve/client_limits.h"
#include "serve/client_output.h"

namespace kvt::cli {

struct ServedClient;

class ServedClients {
public:
    struct Hooks {
        // Bytes wait for the client: the server writes them.
        std::function<void(int id)> wantsWrite;
        // The client is to be closed once what waits for it is written (at
        // once when it was cut off).
        std::function<void(int id)> wantsClose;
        // A command line is to be carried out outside the socket's own
        // handler, so that the client's further lines (a stop) are read.
        std::function<void()> wantsPump;
        // The client may be read again: what it had waiting was answered.
        std::function<void(int id)> wantsRead;
        // What the activity log says of a client.
        std::function<void(const std::string&)> log;
        // What holds the line outside the clients (the window's own run);
        // empty when nothing does.
        std::function<std::string()> heldElsewhere;
    };

    static constexpr std::size_t kMaxWaitingLines = 1000;
    static constexpr std::size_t kMaxWaitingBytes = 1 << 20;

    ServedClients(Commands& commands, Frontend& front, const Options& globals, Hooks hooks);
    ~ServedClients();

    // A client came; its id. One the door turns away (a 17th on its way in,
    // a 5th TCP one waiting for auth) is told why and closed.
    int connect(const std::string& name, const std::string& token,
                serve::Reach reach = serve::Reach::Local);
    // The time for `auth` is up: a client that has not authenticated is closed.
    void authDeadline(int id);
    void feed(int id, std::string_view bytes);
    // The client went away.
    void disconnected(int id);
    serve::ClientOutput* output(int id);
    // Its socket may be read: it has less than its bound waiting.
    bool accepting(int id) const;
    // One turn: a line of the next client with one waiting, then the command
    // promised the line, unless one is under way.
    void pump();
    // Watch: what changed since the last tick, to the clients that watch.
    void tick();
    // A message box the panel showed, to the clients that watch.
    void message(const std::string& text);
    // The window's 停止 or the end of serving: stops what runs, drops what waits.
    void stopAll(const std::string& by);
    // Nothing new starts any more (the window's port closes): what waits is
    // answered "error: server stopping".
    void close();
    // The end of serving (SIGTERM, Ctrl-C): as close(), and what runs stops
    // after the move on the line.
    void end(const std::string& why);
    // Every line read has its answer and no command is under way.
    bool settled() const;
    // Answers what waits at once, without turns (the last thing before closing).
    void answerWaiting();

    // Around each client's command that is carried out.
    std::function<void()> commandStarts;
    std::function<void()> commandEnds;
    // A command is under way (its wait runs the event loop): not to be destroyed now.
    bool pumping() const { return pumping_; }

    std::size_t count() const;
    // The client whose command holds the line, and the command; empty when none.
    std::string holder() const;

private:
    struct Snapshot;
    bool answerOne(ServedClient& cl);
    bool turn();
    bool turnWaits() const;
    void executeReserved();
    void cancelWaiting(ServedClient& cl, const std::string& answer);
    void wantsPump();
    bool answerAtOnce(ServedClient& cl, const std::string& line, bool acted);
    void answerError(ServedClient& cl, const std::string& line);
    void execute(ServedClient& cl, const std::string& line, const Options& o);
    void stopFrom(ServedClient& by);
    void finish(ServedClient& cl, const std::string& command, bool ok, const std::string& error);
    void send(ServedClient& cl, const std::string& line);
    void aimAt(ServedClient* cl);
    void watchers(const std::function<void(ServedClient&)>& f);
    std::string busyText(const ServedClient& asking) const;
    ServedClient* find(int id);
    void forget();
    serve::ClientCounts counts() const;
    void noteFailedAuth(ServedClient& cl);

    Commands& commands_;
    Frontend& front_;
    const Options& globals_;
    Hooks hooks_;
    std::map<int, std::unique_ptr<ServedClient>> clients_;
    int nextId_ = 1;
    int lastTurn_ = 0;  // the client whose line was answered last
    ServedClient* executing_ = nullptr;
    std::string executingLine_;
    ServedClient* reserved_ = nullptr;  // its head waits for the pump: the line is promised
    bool pumping_ = false;
    bool closed_ = false;
    std::unique_ptr<Snapshot> seen_;
    serve::Door door_;
};

}  // namespace kvt::cli
