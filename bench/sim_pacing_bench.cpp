// With pacing on, replies leave the simulated bus at the line rate: 10 bits a
// byte at 9600 baud. 1000 ReadRegisters frames are written at once so the
// line is never idle, and the time the replies take is set against the time
// their bytes need on the line.
//
// 1. The pacing model on the virtual clock: the core writes the frames through
//    the serial-port seam; arrivals are stamped with the virtual clock (1 ms ticks).
// 2. The pseudo-terminal in real time: stagesim --pace serves the bus; the
//    frames are written to its terminal and the replies timed with a monotonic clock.
//
// Prints measured / theoretical for each; both should lie within 0.98..1.02.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "link/frame.h"
#include "rig/sim_rig.h"

namespace {

constexpr int kFrames = 1000;
constexpr int kReplyBytes = 10;

double virtualClockRatio()
{
    kvt::test::SimRig rig;
    rig.bus.setPacing(true);
    rig.connect();
    for (int i = 0; i < kFrames; ++i)
        rig.send(kvt::readRegisters(static_cast<std::uint8_t>(1 + i % 5), 0, 4));
    rig.advance(60000);
    std::size_t bytes = 0;
    for (const auto& a : rig.arrivals) bytes += a.bytes.size();
    if (bytes != static_cast<std::size_t>(kFrames * kReplyBytes) || rig.arrivals.empty()) {
        std::fprintf(stderr, "virtual clock: %zu reply bytes, expected %d\n", bytes,
                     kFrames * kReplyBytes);
        return 0;
    }
    // From the first byte's arrival to the last: all but one byte time.
    const double measuredMs = static_cast<double>(rig.arrivals.back().ms - rig.arrivals.front().ms);
    const double theoreticalMs = (kFrames * kReplyBytes - 1) * kvt::sim::kByteNanos / 1e6;
    std::printf("virtual clock: %d replies in %.1f ms, line time %.1f ms\n", kFrames, measuredMs,
                theoreticalMs);
    return measuredMs / theoreticalMs;
}

#ifdef STAGESIM_PATH
double ptyRatio()
{
    int out[2];
    if (pipe(out) != 0) return 0;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(STAGESIM_PATH, "stagesim", "--pace", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string path;
    char ch;
    while (read(out[0], &ch, 1) == 1 && ch != '\n') path += ch;
    close(out[0]);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    double ratio = 0;
    if (fd >= 0) {
        termios tio{};
        tcgetattr(fd, &tio);
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
        tcflush(fd, TCIOFLUSH);
        std::vector<std::uint8_t> all;
        for (int i = 0; i < kFrames; ++i) {
            const auto f =
                kvt::buildFrame(kvt::readRegisters(static_cast<std::uint8_t>(1 + i % 5), 0, 4));
            all.insert(all.end(), f.begin(), f.end());
        }
        using Clock = std::chrono::steady_clock;
        std::size_t written = 0, got = 0;
        Clock::time_point first{}, last{};
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (got < static_cast<std::size_t>(kFrames * kReplyBytes) && Clock::now() < deadline) {
            pollfd p{fd, static_cast<short>(POLLIN | (written < all.size() ? POLLOUT : 0)), 0};
            if (poll(&p, 1, 100) <= 0) continue;
            if ((p.revents & POLLOUT) && written < all.size()) {
                const ssize_t n = write(fd, all.data() + written, all.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
            }
            if (p.revents & POLLIN) {
                std::uint8_t buf[512];
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) {
                    const auto now = Clock::now();
                    if (got == 0) first = now;
                    got += static_cast<std::size_t>(n);
                    last = now;
                }
            }
        }
        close(fd);
        if (got == static_cast<std::size_t>(kFrames * kReplyBytes)) {
            const double measuredMs =
                std::chrono::duration<double, std::milli>(last - first).count();
            const double theoreticalMs = (kFrames * kReplyBytes - 1) * kvt::sim::kByteNanos / 1e6;
            std::printf("pseudo-terminal: %d replies in %.1f ms, line time %.1f ms\n", kFrames,
                        measuredMs, theoreticalMs);
            ratio = measuredMs / theoreticalMs;
        } else {
            std::fprintf(stderr, "pseudo-terminal: %zu reply bytes, expected %d\n", got,
                         kFrames * kReplyBytes);
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return ratio;
}
#endif

}  // namespace

int main()
{
    const double v = virtualClockRatio();
    std::printf("sim pacing, virtual clock: measured / theoretical = %.4f\n", v);
    bool ok = v >= 0.98 && v <= 1.02;
#ifdef STAGESIM_PATH
    const double p = ptyRatio();
    std::printf("sim pacing, pseudo-terminal (real time): measured / theoretical = %.4f\n", p);
    ok = ok && p >= 0.98 && p <= 1.02;
#endif
    return ok ? 0 : 1;
}
