// The served clients' flow without sockets: each client's bytes in, its
// answers out, the frames on the line, on the simulated bus and the virtual
// clock. A stop read with the moves it stops (at every split of one write,
// and at every moment of a run), turns between clients, and the bound on what
// one client may have waiting.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>

#include "serving/commands.h"
#include "serving/served_clients.h"
#include "rig/fake_profile.h"
#include "rig/recording_port.h"
#include "rig/virtual_clock.h"
#include "sim/bus.h"
#include "sim/bus_config.h"

namespace kvt::test {
namespace {

constexpr std::uint8_t kStart = 'G';  // the frame that starts a move

struct Flow {
    std::ostringstream printed;
    cli::Output out{printed, false};
    cli::ConsoleView view{out, false}, paramView{out, false}, pulseView{out, false}, customView{out, false};
    VirtualClock clock;
    RecordingPort port;
    FakeProfile profile;
    sim::Bus bus{sim::defaultBus()};
    StageCtrl core{port, clock, view, profile};
    // What happens at each millisecond of a command's wait (another client's read).
    std::function<void()> meanwhile;
    cli::Frontend front{core,
                        view,
                        paramView,
                        pulseView,
                        customView,
                        [this](const std::function<bool()>& done) { return wait(done); },
                        [] { return std::string(); },
                        "COM1",
                        false,
                        [this] { return port.names; },
                        out,
                        std::cerr};
    cli::Commands commands{front};
    cli::Options globals = *cli::parseOptions({"--port", "COM1", "serve"}).options;
    bool pumpWanted = false;
    std::set<int> resumed;  // clients the server is told to read again
    std::set<int> closed;   // clients the server is told to close
    cli::ServedClients clients{commands, front, globals, hooks()};

    Flow()
    {
        port.names = {"COM1"};
        bus.timeSource = [this] { return clock.nowUs() * 1000; };
        port.peer = [this](const std::vector<std::uint8_t>& b) { bus.receive(b, clock.nowUs() * 1000); };
        bus.output = [this](const sim::Bytes& b) {
            if (port.isOpen()) core.onReceive(b.data(), b.size());
        };
        clock.addDriver(
            [this] {
                const sim::Nanos due = bus.nextDue();
                return due == sim::kNever ? std::numeric_limits<std::int64_t>::max() : (due + 999) / 1000;
            },
            [this](std::int64_t us) { bus.runUntil(us * 1000); });
        clock.onTimer = [this](int id) { core.onTimer(id); };
        core.paramDialog.setView(&paramView);
        core.pulseDialog.setView(&pulseView);
        core.customStage.setView(&customView);
        core.onInit();
    }
    cli::ServedClients::Hooks hooks()
    {
        cli::ServedClients::Hooks h;
        h.wantsPump = [this] { pumpWanted = true; };
        h.wantsRead = [this](int id) { resumed.insert(id); };
        h.wantsClose = [this](int id) { closed.insert(id); };
        return h;
    }
    // The event loop of a command's wait: time passes, queued turns run.
    bool wait(const std::function<bool()>& done)
    {
        for (int ms = 0; !done(); ++ms) {
            if (ms > 120000) return false;
            clock.advance(1);
            if (meanwhile) meanwhile();
            turns();
        }
        return true;
    }
    void turns()
    {
        while (pumpWanted) {
            pumpWanted = false;
            clients.pump();
        }
    }
    // One queued turn, as the event loop runs it between others.
    void turn()
    {
        if (!pumpWanted) return;
        pumpWanted = false;
        clients.pump();
    }
    // Until every line is answered and the line is idle.
    void settle()
    {
        wait([&] {
            turns();
            return !pumpWanted && commands.idle();
        });
    }
    // The lines answered to `id` since last asked.
    std::vector<std::string> answers(int id)
    {
        serve::ClientOutput* o = clients.output(id);
        std::vector<std::string> lines;
        std::istringstream in{std::string(o->pending())};
        o->take(o->pending().size());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::string ask(int id, const std::string& line)
    {
        clients.feed(id, line + "\n");
        settle();
        const auto a = answers(id);
        return a.empty() ? "(none)" : a.back();
    }
    // Frames written from `from` on: to `address` (0: any) starting a move.
    int starts(std::size_t from, int address = 0) const
    {
        int n = 0;
        for (std::size_t i = from; i < port.writes.size(); ++i) {
            const auto& f = port.writes[i];
            if (f.size() > 4 && f[4] == kStart && (address == 0 || f[3] == address)) ++n;
        }
        return n;
    }
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// One write cut into two reads at every byte: the stop cancels the jog before
// it, which sends nothing, and the line after it is carried out.
TEST(ServedFlow, AStopReadWithTheJogBeforeItAtAnySplitCancelsItBeforeItsFirstFrame)
{
    const std::string write = "jog 1 --travel 3 --speed 1\nstop\nposition 1\n";
    for (std::size_t cut = 0; cut <= write.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        Flow f;
        const int a = f.clients.connect("a", "");
        ASSERT_EQ(f.ask(a, "stage 1 2"), "ok");
        ASSERT_EQ(f.ask(a, "zero 1"), "ok zero 1 0 mm known");
        const std::size_t mark = f.port.writes.size();
        f.clients.feed(a, write.substr(0, cut));
        f.clients.feed(a, write.substr(cut));
        f.settle();
        EXPECT_EQ(joined(f.answers(a)),
                  joined({"error: cancelled by stop from a", "ok", "ok position 1 0 mm known"}));
        EXPECT_EQ(f.port.writes.size(), mark) << "nothing of the jog went out";
        EXPECT_EQ(f.ask(a, "jog 1 --travel 0.5"), "ok jog 1 0.5 mm known") << "the next jog runs";
    }
}

// Another client's stop at every moment of a run with a jog, a query and a
// quit queued behind it: the queued jog never starts, at most the move on
// the line ends, and the quit still ends the client.
TEST(ServedFlow, AStopAtAnyMomentOfARunCancelsWhatWaitsBehindIt)
{
    const std::string run = "jog 1 --travel 0.2 --speed 12 --cycles 4\n";
    std::int64_t runMs = 0;
    {
        Flow f;
        const int a = f.clients.connect("a", "");
        ASSERT_EQ(f.ask(a, "stage 1 2"), "ok");
        const std::int64_t t0 = f.clock.now();
        ASSERT_EQ(f.ask(a, run.substr(0, run.size() - 1)), "ok jog 1 0.8 mm unknown");
        runMs = f.clock.now() - t0;
    }
    ASSERT_GT(runMs, 100);
    for (std::int64_t at = 0; at < runMs; at += runMs / 40) {
        SCOPED_TRACE("stop at " + std::to_string(at) + " of " + std::to_string(runMs) + " ms");
        Flow f;
        const int a = f.clients.connect("a", "");
        const int b = f.clients.connect("b", "");
        ASSERT_EQ(f.ask(a, "stage 1 2"), "ok");
        ASSERT_EQ(f.ask(a, "stage 2 2"), "ok");
        const std::size_t mark = f.port.writes.size();
        std::size_t stoppedAt = 0;
        bool stopped = false;
        const std::int64_t t0 = f.clock.now();
        f.meanwhile = [&] {
            if (stopped || f.clock.now() - t0 < at) return;
            stopped = true;
            stoppedAt = f.port.writes.size();
            f.clients.feed(b, "stop\n");
        };
        f.clients.feed(a, run + "jog 2 --travel 0.2\nposition 2\nquit\n");
        f.settle();
        f.meanwhile = nullptr;
        ASSERT_TRUE(stopped);
        const auto got = f.answers(a);
        ASSERT_EQ(got.size(), 4u) << joined(got);
        EXPECT_EQ(got[1], "error: cancelled by stop from b") << joined(got);
        EXPECT_EQ(got[2], "error: cancelled by stop from b") << joined(got);
        EXPECT_EQ(got[3], "ok") << "a quit still ends the client";
        EXPECT_EQ(f.closed, std::set<int>{a});
        EXPECT_EQ(f.answers(b), std::vector<std::string>{"ok"});
        EXPECT_EQ(f.starts(mark, 2), 0) << "the queued jog never started";
        EXPECT_LE(f.starts(stoppedAt), 1) << "no move starts after the one on the line";
        EXPECT_EQ(f.ask(b, "jog 2 --travel 0.2"), "ok jog 2 0.2 mm unknown") << "the line is free again";
    }
}

// One command of a client a turn: a client that pipelines many lines is
// answered one a turn, and the others' lines come between.
TEST(ServedFlow, ClientsTakeTurnsOneCommandEach)
{
    Flow f;
    const int a = f.clients.connect("a", "");
    const int b = f.clients.connect("b", "");
    const int c = f.clients.connect("c", "");
    std::string many;
    for (int i = 0; i < 100; ++i) many += "position 1\n";
    f.clients.feed(a, many);
    EXPECT_EQ(f.answers(a).size(), 1u) << "one at once, the rest in turns";
    f.clients.feed(b, "position 2\n");
    EXPECT_EQ(f.answers(b), std::vector<std::string>{"ok position 2 0 unknown"}) << "not behind a's 99";
    f.clients.feed(c, many.substr(0, 11 * 10));
    EXPECT_EQ(f.answers(c).size(), 1u);
    for (int turn = 0; turn < 4; ++turn) f.turn();
    EXPECT_EQ(f.answers(a).size(), 2u) << "a and c take turns";
    EXPECT_EQ(f.answers(c).size(), 2u);
    f.settle();
    EXPECT_EQ(f.answers(a).size(), 97u);
    EXPECT_EQ(f.answers(c).size(), 7u);
}

// A client's pipelined commands follow one another on the line: another
// client's command that comes between them is refused, not let in.
TEST(ServedFlow, AClientsPipelinedCommandsKeepTheLine)
{
    Flow f;
    const int a = f.clients.connect("a", "");
    const int b = f.clients.connect("b", "");
    ASSERT_EQ(f.ask(a, "stage 1 2"), "ok");
    ASSERT_EQ(f.ask(a, "stage 2 2"), "ok");
    f.clients.feed(a, "jog 1 --travel 0.2\njog 1 --travel 0.2\n");
    f.turn();  // the first jog, to its end
    EXPECT_EQ(f.answers(a), std::vector<std::string>{"ok jog 1 0.2 mm unknown"});
    f.clients.feed(b, "jog 2 --travel 0.2\n");
    EXPECT_EQ(f.answers(b), std::vector<std::string>{"error: line busy (a: jog 1 --travel 0.2)"});
    f.settle();
    EXPECT_EQ(f.answers(a), std::vector<std::string>{"ok jog 1 0.4 mm unknown"});
}

// A client whose command runs may have 1,000 lines or 1 MiB waiting; the
// server reads it again once they are answered.
TEST(ServedFlow, WhatOneClientMayHaveWaitingIsBoundedInLinesAndBytes)
{
    struct Bound {
        const char* name;
        std::string line;
        std::size_t taken;  // lines taken before it reads no more
    };
    const std::string wide = "position 1" + std::string(2038, ' ') + "\n";  // 2,048 bytes and its end
    const Bound bounds[] = {{"lines", "position 1\n", 1000}, {"bytes", wide, (1u << 20) / 2048}};
    for (const Bound& bound : bounds) {
        SCOPED_TRACE(bound.name);
        Flow f;
        const int a = f.clients.connect("a", "");
        ASSERT_EQ(f.ask(a, "stage 1 2"), "ok");
        bool checked = false;
        f.meanwhile = [&] {
            if (checked) return;
            checked = true;
            f.resumed.clear();
            for (std::size_t i = 0; i + 1 < bound.taken; ++i) f.clients.feed(a, bound.line);
            EXPECT_TRUE(f.clients.accepting(a)) << "one below the bound";
            f.clients.feed(a, bound.line);
            EXPECT_FALSE(f.clients.accepting(a)) << "at the bound";
            EXPECT_TRUE(f.resumed.empty());
        };
        f.clients.feed(a, "jog 1 --travel 0.2\n");
        f.settle();
        EXPECT_TRUE(checked);
        EXPECT_TRUE(f.clients.accepting(a));
        EXPECT_EQ(f.resumed, std::set<int>{a}) << "told to read it again";
        EXPECT_EQ(f.answers(a).size(), bound.taken + 1);
    }
}

}  // namespace
}  // namespace kvt::test
