// What serving the line costs: the round trip of `position 1` over the local
// socket and over TCP (median, p99) against the same line answered in-process
// by the served clients, without a socket; and the panel's longest event-loop
// stall while 8 clients send queries as fast as they can, measured as the
// longest gap of a 1 ms timer (goal: under 20 ms), once with the line idle and
// once with a ninth client jogging. The server runs in this process on the
// built-in simulated bus, as `stagectl --port sim serve --tcp` would; the
// clients are threads with blocking sockets. Exits 1 when a stall reached
// 20 ms or a client got an error.
//
//   line_server_bench [N]      (round trips a way, default 5000)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ini_profile.h"
#include "app/ms_comm.h"
#include "app/qt_clock.h"
#include "app/sim_bus_port.h"
#include "cli/commands.h"
#include "cli/line_server.h"
#include "cli/served_clients.h"

namespace {

using Steady = std::chrono::steady_clock;
using namespace kvt;

std::atomic<int> g_errors{0};

double msSince(Steady::time_point t)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

// A blocking client: a line out, its answer back.
class Client {
public:
    explicit Client(int fd) : fd_(fd) {}
    ~Client() { ::close(fd_); }
    static int local(const std::string& path)
    {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
    }
    static int tcp(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
    }
    std::string query(const std::string& line)
    {
        const std::string out = line + "\n";
        if (::send(fd_, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) return "";
        std::size_t nl;
        while ((nl = buf_.find('\n')) == std::string::npos) {
            char b[4096];
            const ssize_t n = ::recv(fd_, b, sizeof b, 0);
            if (n <= 0) return "";
            buf_.append(b, static_cast<std::size_t>(n));
        }
        std::string answer = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        if (answer.rfind("ok", 0) != 0) {
            if (g_errors++ == 0) std::fprintf(stderr, "%s -> %s\n", line.c_str(), answer.c_str());
        }
        return answer;
    }

private:
    int fd_;
    std::string buf_;
};

struct Figures {
    double median = 0, p99 = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return {};
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

// Runs the event loop until `done`; the threads wake it when they end.
void loopUntil(const std::atomic<bool>& done)
{
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void wakeLoop()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

Figures roundTrips(int fd, int n)
{
    std::vector<double> ms;
    std::atomic<bool> done{false};
    std::thread t([&] {
        Client c(fd);
        for (int i = 0; i < n / 10; ++i) c.query("position 1");  // warm-up
        for (int i = 0; i < n; ++i) {
            const auto t0 = Steady::now();
            c.query("position 1");
            ms.push_back(msSince(t0));
        }
        done = true;
        wakeLoop();
    });
    loopUntil(done);
    t.join();
    return figures(ms);
}

Figures inProcess(cli::ServedClients& clients, int n)
{
    const int id = clients.connect("bench", "");
    std::vector<double> ms;
    for (int i = 0; i < n + n / 10; ++i) {
        const auto t0 = Steady::now();
        clients.feed(id, "position 1\n");
        serve::ClientOutput* out = clients.output(id);
        const std::string answer(out->pending());
        out->take(answer.size());
        if (i >= n / 10) ms.push_back(msSince(t0));
        if (answer.rfind("ok", 0) != 0 && g_errors++ == 0) std::fprintf(stderr, "in-process: %s\n", answer.c_str());
    }
    clients.disconnected(id);
    return figures(ms);
}

struct Stall {
    double longestMs = 0;
    long queries = 0;
    int jogs = 0;
};

// 8 clients query as fast as they can for `seconds`; a ninth jogs when asked.
Stall stall(const std::string& path, int tcpPort, double seconds, bool jogging)
{
    std::atomic<bool> stop{false};
    std::atomic<long> queries{0};
    std::atomic<int> jogs{0}, running{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k) {
        const int fd = k % 2 ? Client::tcp(tcpPort) : Client::local(path);
        ++running;
        threads.emplace_back([&, fd, k] {
            Client c(fd);
            for (long i = 0; !stop; ++i) {
                c.query(i % 4 == 3 ? "status" : k % 2 ? "position 2" : "position 1");
                ++queries;
            }
            --running;
            wakeLoop();
        });
    }
    if (jogging) {
        const int fd = Client::local(path);
        ++running;
        threads.emplace_back([&, fd] {
            Client c(fd);
            c.query("stage 1 2");
            for (int i = 0; !stop; ++i) {
                c.query(std::string("jog 1 --travel 0.05 --dir ") + (i % 2 ? "1" : "0"));
                ++jogs;
            }
            --running;
            wakeLoop();
        });
    }
    double longest = 0;
    auto last = Steady::now();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Steady::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, [&] { stop = true; });
    tick.start();
    end.start(static_cast<int>(seconds * 1000));
    while (!stop || running > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    for (auto& t : threads) t.join();
    return {longest, queries.load(), jogs.load()};
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (n < 10) {
        std::fprintf(stderr, "usage: line_server_bench [N]   (N >= 10)\n");
        return 2;
    }
    char dir[] = "/tmp/line_server_benchXXXXXX";
    if (!::mkdtemp(dir)) return 1;
    ::setenv("XDG_RUNTIME_DIR", dir, 1);
    QCoreApplication app(argc, argv);

    // The panel as `stagectl --port sim --profile F serve` builds it.
    const std::string profilePath = std::string(dir) + "/StageCtrl.ini";
    const cli::ParseResult parsed = cli::parseOptions({"--port", "sim", "--profile", profilePath, "serve"});
    const cli::Options& o = *parsed.options;
    std::ostringstream printed;
    cli::Output out(printed, false);
    CMSComm comm;
    BusPort busPort(comm);
    QtClock clock;
    IniProfile profile(QString::fromStdString(profilePath));
    cli::ConsoleView view(out, false), paramView(out, false), pulseView(out, false), customView(out, false);
    StageCtrl core(busPort, clock, view, profile);
    core.paramDialog.setView(&paramView);
    core.pulseDialog.setView(&pulseView);
    core.customStage.setView(&customView);
    busPort.onBytes = [&](const std::uint8_t* d, std::size_t k) { core.onReceive(d, k); };
    busPort.onLost = [&](PortLoss how) { core.onPortLost(how); };
    clock.onTimer = [&](int id) { core.onTimer(id); };
    auto waitUntil = [&](const std::function<bool()>& done) {
        while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    };
    cli::Frontend front{core,      view, paramView, pulseView, customView, waitUntil,
                        [] { return std::string(); }, kSimulatedBusName, false,
                        [] { return std::vector<std::string>{"sim"}; }, out, std::cerr};
    core.onInit();
    cli::Commands commands(front);
    if (!commands.open()) {
        std::fprintf(stderr, "cannot open the simulated bus: %s\n", commands.failure().c_str());
        return 1;
    }
    cli::LineServer server;
    cli::ServedClients clients(commands, front, o, server.hooks());
    server.serve(clients);
    std::string why;
    const std::string path = cli::localSocketPath("sim");
    if (!server.listenLocal(path, why) || !server.listenTcp("127.0.0.1", 0, "", why)) {
        std::fprintf(stderr, "cannot listen: %s\n", why.c_str());
        return 1;
    }
    std::printf("serving sim on %s\n", server.where().c_str());

    const Figures local = roundTrips(Client::local(path), n);
    const Figures tcp = roundTrips(Client::tcp(server.tcpPort()), n);
    const Figures direct = inProcess(clients, n);
    std::printf("round trip of `position 1`, %d a way:\n", n);
    std::printf("  local socket  median %7.3f ms  p99 %7.3f ms\n", local.median, local.p99);
    std::printf("  TCP           median %7.3f ms  p99 %7.3f ms\n", tcp.median, tcp.p99);
    std::printf("  in-process    median %7.3f ms  p99 %7.3f ms\n", direct.median, direct.p99);

    const Stall idle = stall(path, server.tcpPort(), 3, false);
    std::printf("8 busy clients, line idle:  longest stall %6.2f ms (goal < 20), %ld queries in 3 s\n",
                idle.longestMs, idle.queries);
    const Stall jog = stall(path, server.tcpPort(), 5, true);
    std::printf("8 busy clients and a jog:   longest stall %6.2f ms (goal < 20), %ld queries, %d jogs in 5 s\n",
                jog.longestMs, jog.queries, jog.jogs);

    // Every client gone first: closeAll with a client still connected
    // touches sockets its servers already deleted.
    for (const auto t0 = Steady::now(); clients.count() > 0 && msSince(t0) < 5000;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    clients.close();
    server.closeAll();
    core.onDestroy();
    std::remove(profilePath.c_str());
    ::rmdir(dir);
    constexpr double kStallGoalMs = 20;
    return g_errors == 0 && idle.longestMs < kStallGoalMs && jog.longestMs < kStallGoalMs ? 0 : 1;
}
