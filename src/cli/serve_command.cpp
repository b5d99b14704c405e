// stagectl serve: the headless owner of the line, for a lab PC without a
// display or a service started at login.
#include <iostream>
#include <utility>

#include "serving/line_server.h"
#include "cli/serving.h"
#include "platform/token_file.h"

namespace kvt::cli {

namespace {

// How long the last answers may take to reach a client that does not read.
constexpr int kCloseGraceMs = 2000;

}  // namespace

int serveLine(Commands& commands, Frontend& front, const Options& o, std::function<void(const std::string&)>& end)
{
    auto failed = [&](const std::string& why) {
        front.err << "stagectl: " << why << '\n';
        return 1;
    };
    // Whoever opens the port serves it: opened first, so that the name is ours.
    // Its refusal is said once, here, not also as the panel's box.
    auto muted = std::exchange(front.out.muted, [] { return true; });
    const bool opened = commands.open();
    front.out.muted = std::move(muted);
    if (!opened) return failed(commands.failure());
    ServedClients::Hooks hooks;
    hooks.log = [&](const std::string& t) { front.err << "stagectl: " << t << '\n'; };
    hooks.heldElsewhere = [&]() -> std::string { return commands.idle() ? "" : "a run left going on"; };
    LineServer server(hooks);
    ServedClients clients(commands, front, o, server.hooks());
    server.serve(clients);
    std::string why;
    if (!server.listenLocal(localSocketPath(o.port), why))
        return failed(why);
    if (o.tcpPort && !server.listenTcp("127.0.0.1", *o.tcpPort, "", why)) return failed(why);
    if (!o.listenAddress.empty()) {
        const auto token = platform::readToken(o.tokenFile, why);
        if (!token) return failed(why);
        if (!server.listenTcp(o.listenAddress, o.listenPort, *token, why)) return failed(why);
    }
    front.err << "stagectl: serving " << o.port << " on " << server.where() << '\n';
    front.err.flush();
    bool ending = false;
    // Called from the event loop, maybe inside a client's command.
    end = [&](const std::string& cause) {
        ending = true;
        clients.end(cause);
    };
    front.waitUntil([&] { return ending; });  // false: the second Ctrl-C
    clients.end("stagectl serve");
    // The command going on ends after the move on the line; every line read is answered.
    front.waitUntil([&] { return clients.settled(); });
    clients.answerWaiting();
    end = nullptr;
    server.closeGracefully(kCloseGraceMs);
    return 0;
}

}  // namespace kvt::cli
