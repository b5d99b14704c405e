// stagesim: serves a simulated controller bus on a pseudo-terminal, so the
// panel (or any other tool) can open it as a serial port.
//
//   stagesim [--controllers 1:7310,2:7310,5:8820] [--time-scale S] [--pace] [-v]
//            [--stamp FILE] [--counts-per-pulse N] [--positions FILE]
//
// The first line on standard output is the terminal's path. SIGINT or SIGTERM
// ends the program; SIGUSR1 power-cycles every controller (each sends its
// restart notice).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/frame.h"
#include "sim/bus.h"
#include "sim/bus_config.h"
#include "sim/positions_file.h"

namespace {

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_cycle = 0;

void onStop(int)
{
    g_stop = 1;
}
void onCycle(int)
{
    g_cycle = 1;
}

const char* const kUsage =
    "usage: stagesim [--controllers ADDR:MODEL[:MM],...] [--time-scale S] [--pace] [-v]\n"
    "                [--stamp FILE] [--counts-per-pulse N] [--positions FILE]\n"
    "  --controllers   the controllers on the bus (default 1:7310,2:7310,3:7310,4:7310,5:8820);\n"
    "                  MM is the diameter of a motorized aperture (8820) at power-up, default 25\n"
    "  --time-scale S  move durations against real time (1 real time, 0.1 ten times faster, 0 "
    "instant)\n"
    "  --pace          bytes take their time on the line (10 bits at 9600 baud)\n"
    "  --counts-per-pulse N\n"
    "                  a move's counts taken in one pulse period (default 1; 2 moves twice as\n"
    "                  fast), 1..16\n"
    "  -v              log each frame received to standard error\n"
    "  --stamp FILE    write each arrival and each departure of bytes to FILE, one line each:\n"
    "                  '<' (from the client) or '>' (to it), nanoseconds since start, the bytes "
    "in hex\n"
    "  --positions FILE\n"
    "                  keep FILE at where each controller stands: one line per controller,\n"
    "                  'ADDR COUNTS moving|idle' (COUNTS its signed position in counts since\n"
    "                  stagesim started), replaced whole (FILE.tmp renamed over it) at the\n"
    "                  start and the end of each move and at each power cycle\n"
    "Prints the terminal's path first; serves until SIGINT or SIGTERM. SIGUSR1 power-cycles every "
    "controller.\n";

int usage(const std::string& why)
{
    if (!why.empty()) std::fprintf(stderr, "stagesim: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

kvt::sim::Nanos monotonicNanos()
{
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return duration_cast<nanoseconds>(steady_clock::now() - start).count();
}

bool install(int sig, void (*fn)(int))
{
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: the wait wakes up at once
    return sigaction(sig, &sa, nullptr) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<kvt::sim::ControllerSpec> specs = kvt::sim::defaultBus();
    double timeScale = 1.0;
    int countsPerPulse = 1;
    bool pace = false, verbose = false;
    std::string stampPath, positionsPath;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--controllers") {
            const char* v = value();
            if (!v) return usage("--controllers needs a value");
            std::string error;
            auto parsed = kvt::sim::parseControllers(v, &error);
            if (!parsed) return usage(error);
            specs = *parsed;
        } else if (a == "--time-scale") {
            const char* v = value();
            if (!v) return usage("--time-scale needs a value");
            char* end = nullptr;
            errno = 0;
            timeScale = std::strtod(v, &end);
            if (*v == '\0' || *end != '\0' || errno != 0 || !std::isfinite(timeScale) ||
                timeScale < 0)
                return usage(std::string("bad time scale '") + v + "'");
        } else if (a == "--counts-per-pulse") {
            const char* v = value();
            if (!v) return usage("--counts-per-pulse needs a value");
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(v, &end, 10);
            if (*v == '\0' || *end != '\0' || errno != 0 || n < 1 || n > 16)
                return usage(std::string("bad counts per pulse '") + v + "' (1..16)");
            countsPerPulse = static_cast<int>(n);
        } else if (a == "--pace") {
            pace = true;
        } else if (a == "--stamp") {
            const char* v = value();
            if (!v) return usage("--stamp needs a file");
            stampPath = v;
        } else if (a == "--positions") {
            const char* v = value();
            if (!v || *v == '\0') return usage("--positions needs a file");
            positionsPath = v;
        } else if (a == "-v") {
            verbose = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else {
            return usage("unknown argument '" + a + "'");
        }
    }

    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        std::perror("stagesim: pseudo-terminal");
        return 1;
    }
    const char* name = ptsname(master);
    if (!name) {
        std::perror("stagesim: ptsname");
        return 1;
    }
    const std::string path = name;
    // Only its user may open the line.
    if (chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) {
        std::perror("stagesim: chmod");
        return 1;
    }
    // Holding the terminal open keeps the line up between clients; raw mode so
    // nothing is echoed or translated before a client sets its own.
    const int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0) {
        std::perror("stagesim: open terminal");
        return 1;
    }
    termios tio{};
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        tcsetattr(slave, TCSANOW, &tio);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    if (!install(SIGINT, onStop) || !install(SIGTERM, onStop) || !install(SIGUSR1, onCycle)) {
        std::perror("stagesim: signals");
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    // The signals are let in only while ppoll waits: one that came between
    // the loop's check and the wait would otherwise wait with it, for ever
    // when nothing is due.
    sigset_t handled, waiting;
    sigemptyset(&handled);
    for (int sig : {SIGINT, SIGTERM, SIGUSR1}) sigaddset(&handled, sig);
    sigprocmask(SIG_BLOCK, &handled, &waiting);
    for (int sig : {SIGINT, SIGTERM, SIGUSR1}) sigdelset(&waiting, sig);

    // Stamps are kept in memory while serving, so writing them costs the
    // line nothing, and written out at the end.
    std::FILE* stampFile = nullptr;
    if (!stampPath.empty() && !(stampFile = std::fopen(stampPath.c_str(), "w"))) {
        std::perror(("stagesim: " + stampPath).c_str());
        return 1;
    }
    struct Stamp {
        char way;
        kvt::sim::Nanos at;
        kvt::sim::Bytes bytes;
    };
    std::vector<Stamp> stamps;
    if (stampFile) stamps.reserve(1 << 20);

    kvt::sim::Bus bus(specs);
    bus.timeSource = monotonicNanos;
    bus.setTimeScale(timeScale);
    bus.setCountsPerPulse(countsPerPulse);
    bus.setPacing(pace);
    bus.output = [&](const kvt::sim::Bytes& b) {
        // A client that does not read loses what does not fit; the line never blocks.
        std::size_t off = 0;
        while (off < b.size()) {
            const ssize_t n = write(master, b.data() + off, b.size() - off);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                break;
            }
            off += static_cast<std::size_t>(n);
        }
        if (stampFile) stamps.push_back({'>', monotonicNanos(), b});
    };
    if (verbose)
        bus.onFrame = [](const kvt::sim::Bytes& f) {
            std::fprintf(stderr, "frame %s\n", kvt::hexBytes(f.data(), f.size()).c_str());
        };

    if (!positionsPath.empty()) {
        // The first write says at once when the file cannot be kept; a later
        // failure is said once and serving goes on.
        if (const auto why = kvt::sim::writePositionsFile(positionsPath, bus)) {
            std::fprintf(stderr, "stagesim: %s: %s\n", positionsPath.c_str(), why->c_str());
            return 1;
        }
        bus.onMotion = [&bus, &positionsPath, said = false]() mutable {
            const auto why = kvt::sim::writePositionsFile(positionsPath, bus);
            if (why && !said)
                std::fprintf(stderr, "stagesim: %s: %s\n", positionsPath.c_str(), why->c_str());
            said = said || why;
        };
    }

    std::printf("%s\n", path.c_str());
    std::fflush(stdout);

    std::uint8_t buf[4096];
    while (!g_stop) {
        if (g_cycle) {
            g_cycle = 0;
            for (const auto* c : bus.controllers()) bus.powerCycle(c->address());
        }
        bus.runUntil(monotonicNanos());
        const kvt::sim::Nanos due = bus.nextDue();
        timespec wait{};
        timespec* timeout = nullptr;
        if (due != kvt::sim::kNever) {
            const kvt::sim::Nanos left = std::max<kvt::sim::Nanos>(0, due - monotonicNanos());
            wait.tv_sec = static_cast<time_t>(left / 1000000000);
            wait.tv_nsec = static_cast<long>(left % 1000000000);
            timeout = &wait;
        }
        pollfd pfd{master, POLLIN, 0};
        const int r = ppoll(&pfd, 1, timeout, &waiting);
        if (r < 0) {
            if (errno == EINTR) continue;
            std::perror("stagesim: poll");
            break;
        }
        if (r > 0 && (pfd.revents & POLLIN)) {
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                const kvt::sim::Nanos at = monotonicNanos();
                if (stampFile) stamps.push_back({'<', at, kvt::sim::Bytes(buf, buf + n)});
                bus.receive(buf, static_cast<std::size_t>(n), at);
            }
        } else if (r > 0 && (pfd.revents & (POLLHUP | POLLERR))) {
            usleep(10000);  // nobody on the line; do not spin
        }
    }
    close(slave);
    close(master);
    if (stampFile) {
        for (const Stamp& st : stamps)
            std::fprintf(stampFile, "%c %lld %s\n", st.way, static_cast<long long>(st.at),
                         kvt::hexBytes(st.bytes.data(), st.bytes.size()).c_str());
        std::fclose(stampFile);
    }
    return 0;
}
