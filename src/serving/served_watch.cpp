// A served client's watch: event lines as things happen, from what the
// status line and positions table show.
#include "serving/served_client.h"
#include "serving/served_clients.h"
#include "panel/panel_status.h"

namespace kvt::cli {

// Calls f with the Output already aimed at each watching client, so the event takes that client's
// own form. Aiming back at executing_ lets this be called in the middle of a command.
void ServedClients::watchers(const std::function<void(ServedClient&)>& f)
{
    for (auto& [id, cl] : clients_) {
        if (cl->gone || !cl->watch || cl->closing) continue;
        aimAt(cl.get());
        f(*cl);
    }
    aimAt(executing_);
}

void ServedClients::message(const std::string& text)
{
    const std::string t = oneLine(text);
    watchers([&](ServedClient& cl) {
        // The client whose command showed it reads it in its answer already.
        if (&cl == executing_ && cl.verbose) return;
        front_.out.watchEvent("message", {{"text", t}}, "event message " + t);
    });
}

void ServedClients::tick()
{
    bool any = false;
    for (auto& [id, cl] : clients_) any = any || (cl->watch && !cl->gone);
    // seen_ stays as it was while nobody watches. It starts empty, so the first watched tick
    // reports every position.
    if (!any) return;
    const PanelStatus s = panelStatus(front_.c);
    Snapshot now;
    // The trust word is part of the compared text, so a change of trust alone is reported too.
    for (const AxisRow& r : s.axes) now.positions[r.address] = r.position + " (" + trustWord(r.trust) + ")";
    now.running = s.running;
    now.done = s.progress.done;
    now.total = s.progress.total;
    now.stopping = s.stopping;
    Snapshot& was = *seen_;
    // All watchers are compared with the same snapshot, which is replaced only after the last of
    // them was told.
    watchers([&](ServedClient&) {
        for (const auto& [address, p] : now.positions) {
            auto it = was.positions.find(address);
            if (it != was.positions.end() && it->second == p) continue;
            front_.out.watchEvent("position", {{"address", std::int64_t{address}}, {"position", p}},
                                  "event position " + addressName(static_cast<std::uint8_t>(address)) +
                                      " " + p);
        }
        // Going from 3 of 10 to 4 of 10 gives "event progress 4 10"; an unchanged count gives
        // nothing.
        if (now.running && (!was.running || now.done != was.done || now.total != was.total))
            front_.out.watchEvent("progress",
                                  {{"done", static_cast<std::int64_t>(now.done)},
                                   {"total", static_cast<std::int64_t>(now.total)}},
                                  "event progress " + std::to_string(now.done) + " " +
                                      std::to_string(now.total));
        // Told once, when the text first appears; a later change of its wording is not.
        if (!now.stopping.empty() && was.stopping.empty())
            front_.out.watchEvent("stopping", {{"text", now.stopping}}, "event stopping " + oneLine(now.stopping));
        // A run that starts and ends between two ticks gives no idle event.
        if (was.running && !now.running) front_.out.watchEvent("idle", {}, "event idle");
    });
    *seen_ = std::move(now);
}

}  // namespace kvt::cli
