// The served line's door: who may come in (the local socket and TCP each
// with slots of their own), and how long a TCP client may take to show its
// token.
#include <chrono>

#include "serving/served_client.h"
#include "serving/served_clients.h"

namespace kvt::cli {

std::int64_t doorClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

serve::ClientCounts ServedClients::counts() const
{
    serve::ClientCounts n;
    for (const auto& [id, cl] : clients_) {
        if (cl->gone || cl->refused) continue;
        if (cl->reach == serve::Reach::Local) {
            ++n.local;
            continue;
        }
        ++n.tcp;
        if (cl->lines.awaitingAuth()) ++n.waitingForAuth;
    }
    return n;
}

void ServedClients::noteFailedAuth(ServedClient& cl)
{
    if (cl.failedAuthNoted || !cl.lines.failedAuth()) return;
    cl.failedAuthNoted = true;
    door_.authFailed(doorClockMs());
}

void ServedClients::authDeadline(int id)
{
    ServedClient* cl = find(id);
    if (!cl || cl->closing) return;
    const serve::FedLines expired = cl->lines.expire();
    if (expired.close == serve::CloseReason::None) return;
    cl->closing = true;
    cl->queue.clear();
    send(*cl, expired.closing);
    if (hooks_.log) hooks_.log(cl->name + ": " + expired.closing);
    if (hooks_.wantsClose) hooks_.wantsClose(id);
}

}  // namespace kvt::cli
