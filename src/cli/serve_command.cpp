// stagectl serve: the headless owner of the line, for a lab PC without a
// display or a service started at login.
#include <iostream>

#include "cli/line_server.h"
#include "cli/serving.h"
#include "platform/token_file.h"

namespace kvt::cli {

int serveLine(Commands& commands, Frontend& front, const Options& o)
{
    auto failed = [&](const std::string& why) {
        front.err << "stagectl: " << why << '\n';
        return 1;
    };
    // Whoever opens the port serves it: opened first, so that the name is ours.
    if (!commands.open()) return failed(commands.failure());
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
    front.waitUntil([] { return false; });  // until Ctrl-C
    clients.close();
    clients.stopAll("stagectl serve (interrupted)");
    server.closeAll();
    return 0;
}

}  // namespace kvt::cli
