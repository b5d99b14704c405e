// What serving the line costs, in three cases, each against `stagectl --port
// sim serve` run as a child process (the program as a lab runs it):
//
// 1. round trips: `position 1` over the local socket and over TCP, against
//    an echo server over the same kind of socket in the same run
//    (a thread here that answers each line with a fixed one). Median and p99
//    of each. Goals: the server's median under 2x the echo's, its p99 under 1 ms.
// 2. stall: while one client pipelines 1,000 `ports`, 8 others (local and
//    TCP) query `position` and `status` one at a time: the longest any of
//    them waited for an answer, which is the server's longest event-loop
//    stall as its clients feel it. Goal: under 20 ms. A server that has not
//    answered the 1,000 in 20 s is ended there and the case reported as cut off.
// 3. memory: a client starts a long jog, then writes 200 MB of `position 1`
//    lines without reading an answer; the server's peak resident memory
//    (VmHWM). Goal: under 64 MB. A server that
//    stops reading such a client leaves part of the 200 MB unsent: what was
//    sent is reported, and the case ends once 3 s pass without progress.
//
// Exits 1 when a goal is missed or a client got an error.
//
//   line_server_bench [N]      (round trips a way, default 5000)
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>


namespace {

using Steady = std::chrono::steady_clock;

std::atomic<int> g_errors{0};

double msSince(Steady::time_point t)
{
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

int connectLocal(const std::string& path)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    return -1;
}

int connectTcp(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    ::close(fd);
    return -1;
}

// A blocking client: lines out, answers back.
class Client {
public:
    explicit Client(int fd) : fd_(fd) {}
    ~Client()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool send(const std::string& bytes)
    {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }
    std::string line()
    {
        std::size_t nl;
        while ((nl = buf_.find('\n')) == std::string::npos) {
            char b[16384];
            const ssize_t n = ::recv(fd_, b, sizeof b, 0);
            if (n <= 0) return "";
            buf_.append(b, static_cast<std::size_t>(n));
        }
        std::string answer = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return answer;
    }
    // The answer; empty when the server closed.
    std::string ask(const std::string& l) { return send(l + "\n") ? line() : ""; }
    // The answer, counted as an error unless it starts with "ok" (or `want`).
    std::string query(const std::string& l, const char* want = "ok")
    {
        const std::string answer = ask(l);
        return answer.rfind(want, 0) == 0 ? answer : note(l, answer);
    }
    static std::string note(const std::string& l, const std::string& answer)
    {
        if (g_errors++ < 3) std::fprintf(stderr, "%s -> %s\n", l.c_str(), answer.empty() ? "(closed)" : answer.c_str());
        return answer;
    }

private:
    int fd_;
    std::string buf_;
};

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return {};
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back()};
}

Figures roundTrips(int fd, int n, const char* want)
{
    Client c(fd);
    if (!c.ok()) {
        ++g_errors;
        return {};
    }
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n / 10; ++i) c.query("position 1", want);  // warm-up
    for (int i = 0; i < n; ++i) {
        const auto t0 = Steady::now();
        c.query("position 1", want);
        ms.push_back(msSince(t0));
    }
    return figures(ms);
}

// The trivial server the panel is measured against: each line answered by
// a fixed one at once, on a local socket and on TCP, one thread.
class EchoServer {
public:
    bool start(const std::string& path)
    {
        path_ = path;
        ::unlink(path.c_str());
        local_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
        if (::bind(local_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(local_, 8) != 0) return false;
        tcp_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in t{};
        t.sin_family = AF_INET;
        t.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof t;
        if (::bind(tcp_, reinterpret_cast<sockaddr*>(&t), sizeof t) != 0 || ::listen(tcp_, 8) != 0 ||
            ::getsockname(tcp_, reinterpret_cast<sockaddr*>(&t), &len) != 0)
            return false;
        port_ = ntohs(t.sin_port);
        if (::pipe(wake_) != 0) return false;
        thread_ = std::thread([this] { run(); });
        return true;
    }
    int port() const { return port_; }
    ~EchoServer()
    {
        if (thread_.joinable()) {
            (void)!::write(wake_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {local_, tcp_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
        ::unlink(path_.c_str());
    }

private:
    void run()
    {
        struct Conn {
            int fd;
            std::string in;
        };
        std::vector<Conn> conns;
        const std::string answer = "ok position 1 0 (unknown)\n";
        for (;;) {
            std::vector<pollfd> p = {{wake_[0], POLLIN, 0}, {local_, POLLIN, 0}, {tcp_, POLLIN, 0}};
            for (const Conn& c : conns) p.push_back({c.fd, POLLIN, 0});
            if (::poll(p.data(), p.size(), -1) < 0) continue;
            if (p[0].revents) break;
            for (int k : {1, 2})
                if (p[k].revents & POLLIN) {
                    const int fd = ::accept(p[k].fd, nullptr, nullptr);
                    const int one = 1;
                    if (k == 2) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    if (fd >= 0) conns.push_back({fd, {}});
                }
            for (std::size_t i = 3; i < p.size(); ++i) {
                if (!p[i].revents) continue;
                Conn& c = conns[i - 3];
                char b[16384];
                const ssize_t n = ::recv(c.fd, b, sizeof b, 0);
                if (n <= 0) {
                    ::close(c.fd);
                    c.fd = -1;
                    continue;
                }
                c.in.append(b, static_cast<std::size_t>(n));
                std::string out;
                for (std::size_t nl; (nl = c.in.find('\n')) != std::string::npos;) {
                    c.in.erase(0, nl + 1);
                    out += answer;
                }
                if (!out.empty()) (void)!::send(c.fd, out.data(), out.size(), MSG_NOSIGNAL);
            }
            conns.erase(std::remove_if(conns.begin(), conns.end(), [](const Conn& c) { return c.fd < 0; }),
                        conns.end());
        }
        for (const Conn& c : conns) ::close(c.fd);
    }

    std::string path_;
    int local_ = -1, tcp_ = -1, port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// `stagectl --port sim serve --tcp 0` in `dir`, its standard error in a file.
class ServeChild {
public:
    bool start(const std::string& dir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(dir));
        proc_.setProcessEnvironment(env);
        errFile_ = dir + "/serve.err";
        proc_.setStandardErrorFile(QString::fromStdString(errFile_));
        proc_.setStandardInputFile(QProcess::nullDevice());
        proc_.start(QStringLiteral(STAGECTL_PATH),
                    {QStringLiteral("--port"), QStringLiteral("sim"), QStringLiteral("--profile"),
                     QString::fromStdString(dir + "/serve.ini"), QStringLiteral("serve"), QStringLiteral("--tcp"),
                     QStringLiteral("0")});
        if (!proc_.waitForStarted(5000)) return false;
        // "stagectl: serving sim on PATH, 127.0.0.1:PORT"
        for (const auto t0 = Steady::now(); msSince(t0) < 10000; std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
            std::ifstream in(errFile_);
            std::string first;
            if (!std::getline(in, first)) continue;
            const auto on = first.find(" on "), comma = first.find(", ", first.find(" on ")),
                       colon = first.rfind(':');
            if (on == std::string::npos || comma == std::string::npos) break;
            socket_ = first.substr(on + 4, comma - on - 4);
            port_ = std::atoi(first.c_str() + colon + 1);
            return port_ > 0;
        }
        std::fprintf(stderr, "stagectl serve did not start (see %s)\n", errFile_.c_str());
        return false;
    }
    const std::string& socket() const { return socket_; }
    int port() const { return port_; }
    long pid() const { return static_cast<long>(proc_.processId()); }
    // A figure of the child's /proc status ("VmHWM:", "VmRSS:") in kB.
    long statusKb(const char* key) const
    {
        std::ifstream in("/proc/" + std::to_string(pid()) + "/status");
        const std::string k = key;
        for (std::string line; std::getline(in, line);)
            if (line.compare(0, k.size(), k) == 0) return std::stol(line.substr(k.size() + 1));
        return -1;
    }
    void kill()
    {
        proc_.kill();
    }
    ~ServeChild()
    {
        if (proc_.state() == QProcess::NotRunning) return;
        proc_.terminate();
        if (!proc_.waitForFinished(10000)) proc_.kill();
        proc_.waitForFinished(5000);
    }

private:
    QProcess proc_;
    std::string errFile_, socket_;
    int port_ = 0;
};

// Case 3: a client jogs, then floods `position 1` lines without reading.
struct Flood {
    double sentMb = 0;
    double seconds = 0;
    long peakKb = -1;
    std::string ended;
};

Flood flood(ServeChild& child, double megabytes)
{
    Flood f;
    const int fd = connectLocal(child.socket());
    Client c(fd);
    if (!c.ok() || c.query("stage 1 2") != "ok") {
        f.ended = "no client";
        return f;
    }
    // Long enough to outlast the flood: the client's lines queue behind it.
    c.send("jog 1 --travel 1000 --speed 1\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string chunk;
    while (chunk.size() < 64 * 1024) chunk += "position 1\n";
    const double total = megabytes * 1e6;
    double sent = 0;
    const auto t0 = Steady::now();
    auto progress = t0;
    while (sent < total) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        if (p.revents & (POLLERR | POLLHUP)) {
            f.ended = "the server closed the connection";
            break;
        }
        if (p.revents & POLLOUT) {
            const auto want = static_cast<std::size_t>(std::min<double>(static_cast<double>(chunk.size()), total - sent));
            const ssize_t k = ::send(fd, chunk.data(), want, MSG_NOSIGNAL);
            if (k > 0) {
                sent += static_cast<double>(k);
                progress = Steady::now();
            } else if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                f.ended = "the server closed the connection";
                break;
            }
        }
        if (msSince(progress) > 3000) {
            f.ended = "the server stopped reading it";
            break;
        }
        if (msSince(t0) > 40000) {
            f.ended = "40 s passed";
            break;
        }
    }
    if (f.ended.empty()) f.ended = "all of it";
    f.seconds = msSince(t0) / 1000;
    f.sentMb = sent / 1e6;
    // What is still in the socket reaches the server meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    f.peakKb = child.statusKb("VmHWM:");
    return f;
}

struct Stall {
    double queryMs = 0;  // the 8 clients' longest wait for an answer
    double portsSeconds = 0;
    long queries = 0;
    bool cutOff = false;
};

// Case 2: one client pipelines 1,000 `ports`, 8 others query meanwhile, one
// query at a time each. A stall of the server's event loop holds every
// answer, so the longest wait of the 8 is the longest stall as clients feel
// it. A server that has not answered the 1,000 within 20 s is ended there.
Stall stall(ServeChild& child)
{
    std::atomic<bool> portsDone{false}, cutOff{false};
    std::vector<double> worst(8, 0.0);
    std::vector<long> counts(8, 0);
    std::vector<std::thread> threads;
    for (int k = 0; k < 8; ++k) {
        const int fd = k % 2 ? connectTcp(child.port()) : connectLocal(child.socket());
        threads.emplace_back([&, fd, k] {
            Client c(fd);
            const auto at = static_cast<std::size_t>(k);
            for (long i = 0; !portsDone; ++i) {
                const auto t0 = Steady::now();
                const std::string l = i % 4 == 3 ? "status" : k % 2 ? "position 2" : "position 1";
                const std::string answer = c.ask(l);
                // A wait the cut-off ended counts too: it is at least that long.
                worst[at] = std::max(worst[at], msSince(t0));
                if (answer.rfind("ok", 0) != 0) {
                    // Not the server's fault when this case ended it.
                    if (!cutOff) Client::note(l, answer);
                    break;
                }
                ++counts[at];
            }
        });
    }
    Stall s;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the others under way
    {
        Client c(connectLocal(child.socket()));
        const auto t0 = Steady::now();
        std::string many;
        for (int i = 0; i < 1000; ++i) many += "ports\n";
        // Written by a thread of its own: a server that stops reading must
        // not hold this one from reading the answers.
        std::thread writer([&] { c.send(many); });
        std::atomic<bool> answered{false};
        std::thread watchdog([&] {
            while (!answered && msSince(t0) < 20000) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!answered) {
                cutOff = true;
                child.kill();
            }
        });
        int oks = 0;
        // Each answer is the port list, then its own "ok" line.
        for (std::string l = c.line(); !l.empty(); l = c.line()) {
            if (l.rfind("ok", 0) == 0 && ++oks == 1000) break;
            if (l.rfind("error", 0) == 0 && g_errors++ < 3) std::fprintf(stderr, "ports -> %s\n", l.c_str());
        }
        answered = true;
        s.portsSeconds = msSince(t0) / 1000;
        watchdog.join();
        writer.join();
    }
    portsDone = true;
    for (auto& t : threads) t.join();
    s.cutOff = cutOff;
    s.queryMs = *std::max_element(worst.begin(), worst.end());
    for (long n : counts) s.queries += n;
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (n < 100) {
        std::fprintf(stderr, "usage: line_server_bench [N]   (N >= 100)\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    char dir[] = "/tmp/line_server_benchXXXXXX";
    if (!::mkdtemp(dir)) return 1;
    const std::string folder = dir;
    ::setenv("XDG_RUNTIME_DIR", dir, 1);
    QCoreApplication app(argc, argv);
    bool met = true;
    auto goal = [&](bool ok) {
        met = met && ok;
        return ok ? "met" : "MISSED";
    };

    // 1. Round trips, the real program against the echo server.
    {
        ServeChild child;
        EchoServer echo;
        if (!child.start(folder) || !echo.start(folder + "/echo.sock")) return 1;
        const Figures local = roundTrips(connectLocal(child.socket()), n, "ok position 1 ");
        const Figures echoLocal = roundTrips(connectLocal(folder + "/echo.sock"), n, "ok position 1 ");
        const Figures tcp = roundTrips(connectTcp(child.port()), n, "ok position 1 ");
        const Figures echoTcp = roundTrips(connectTcp(echo.port()), n, "ok position 1 ");
        std::printf("round trip of `position 1`, %d a way (ms):\n", n);
        std::printf("  stagectl serve, local socket  median %7.3f  p99 %7.3f  max %7.3f\n", local.median, local.p99,
                    local.max);
        std::printf("  echo,           local socket  median %7.3f  p99 %7.3f  max %7.3f\n", echoLocal.median,
                    echoLocal.p99, echoLocal.max);
        std::printf("  stagectl serve, TCP           median %7.3f  p99 %7.3f  max %7.3f\n", tcp.median, tcp.p99,
                    tcp.max);
        std::printf("  echo,           TCP           median %7.3f  p99 %7.3f  max %7.3f\n", echoTcp.median,
                    echoTcp.p99, echoTcp.max);
        for (const auto& [name, s, e] : {std::tuple{"local", local, echoLocal}, std::tuple{"TCP", tcp, echoTcp}}) {
            const double ratio = e.median > 0 ? s.median / e.median : 0;
            std::printf("  %-5s median %.2fx the echo's (goal < 2: %s), p99 %.3f ms (goal < 1: %s)\n", name, ratio,
                        goal(ratio < 2), s.p99, goal(s.p99 < 1));
        }
    }

    // 2. The event loop while one client asks 1,000 port lists.
    {
        ServeChild child;
        if (!child.start(folder)) return 1;
        const Stall s = stall(child);
        std::printf("1,000 pipelined `ports` beside 8 clients querying: %s after %.2f s, %ld queries meanwhile\n",
                    s.cutOff ? "CUT OFF" : "answered", s.portsSeconds, s.queries);
        std::printf("  longest wait of a querying client %8.2f ms%s (goal < 20: %s)\n", s.queryMs,
                    s.cutOff ? " or more" : "", goal(!s.cutOff && s.queryMs < 20));
    }

    // 3. The server's memory while a client floods it without reading.
    {
        ServeChild child;
        if (!child.start(folder)) return 1;
        const Flood f = flood(child, 200);
        std::printf("a client flooding 200 MB without reading: %.1f MB sent in %.1f s (%s)\n", f.sentMb, f.seconds,
                    f.ended.c_str());
        std::printf("  server's peak memory %.1f MB (goal < 64: %s)\n", f.peakKb / 1024.0,
                    goal(f.peakKb > 0 && f.peakKb < 64 * 1024));
    }

    std::system(("rm -rf " + folder).c_str());
    if (g_errors > 0) std::printf("%d answers were errors\n", g_errors.load());
    return met && g_errors == 0 ? 0 : 1;
}
