// A stagectl command whose port a panel already holds goes through that
// panel's local socket: the port has one owner, and the window keeps showing
// the stages while a script drives them.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <set>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <iostream>

#include "serving/line_server.h"
#include "cli/serving.h"

namespace kvt::cli {

namespace {

// The command's own words, as a session line reads them back.
std::string commandLine(const std::vector<std::string>& args)
{
    std::string line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (kGlobalWithValue.count(a)) {
            ++i;
            continue;
        }
        if (kGlobalFlags.count(a)) continue;
        const bool plain = !a.empty() && a.find_first_of(" \t\"'\\#") == std::string::npos;
        std::string quoted = plain ? a : "\"";
        if (!plain) {
            for (char ch : a) {
                if (ch == '"' || ch == '\\') quoted += '\\';
                quoted += ch;
            }
            quoted += '"';
        }
        line += (line.empty() ? "" : " ") + quoted;
    }
    return line;
}

int connectTo(const std::string& path)
{
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return -1;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& s)
{
    std::size_t at = 0;
    while (at < s.size()) {
        const ssize_t n = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

bool isErrorLine(const std::string& l, bool json)
{
    return json ? l.find("\"event\":\"done\"") != std::string::npos && l.find("\"ok\":false") != std::string::npos
                : l.compare(0, 7, "error: ") == 0;
}

}  // namespace

std::optional<int> attachIfServed(const Options& o, const std::vector<std::string>& args, int wakeFd,
                                  const volatile std::sig_atomic_t& interrupts)
{
    if (o.direct) return std::nullopt;
    const std::string path = localSocketPath(o.port);
    if (!ownFolder(path)) return std::nullopt;
    const int fd = connectTo(path);
    if (fd < 0) return std::nullopt;
    const bool session = o.command == Command::Session;
    if (!o.logCsv.empty()) {
        // Its moves would go unlogged: the serving panel keeps the one log of the line.
        ::close(fd);
        std::cerr << "stagectl: " << o.port << " is served by a panel, which keeps its own position log "
                  << "(its window, or --log-csv of stagectl serve); --log-csv is not taken through it\n";
        return 1;
    }
    std::cerr << "stagectl: " << o.port << " is served by a panel; going through it (" << path
              << "; --direct refuses)\n";

    // The client's form first: the session's lines, or JSON; questions as --yes says.
    std::string start = std::string("verbose on\n") + (o.json ? "json on\n" : "") + (o.yes ? "yes on\n" : "");
    std::size_t skip = 1 + (o.json ? 1 : 0) + (o.yes ? 1 : 0);
    if (!session) start += commandLine(args) + "\nquit\n";
    if (!sendAll(fd, start)) {
        ::close(fd);
        std::cerr << "stagectl: the panel serving " << o.port << " went away\n";
        return 1;
    }

    std::vector<std::string> lines;  // one-shot: kept until the end
    std::string partial;
    bool inputOpen = session, quitSent = !session, stopSent = false, anyError = false;
    std::string typed;
    int seenInterrupts = 0;
    std::size_t ownTail = 0;  // answers at the end to what we sent, not the user
    // --timeout holds for the whole one-shot call, as without a panel.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long long>(o.timeoutS.value_or(0) * 1000));
    bool gaveUp = false;
    for (;;) {
        pollfd fds[3] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        int wait = -1;
        if (o.timeoutS && !session && !gaveUp)
            wait = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                       .count()));
        const int n = ::poll(fds, inputOpen ? 3 : 2, wait);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && wait >= 0) {
            // What runs stops after the move on the line; its answer still comes.
            gaveUp = stopSent = true;
            sendAll(fd, "stop\n");
            continue;
        }
        if (fds[1].revents & POLLIN) {
            char b[16];
            while (::read(wakeFd, b, sizeof b) > 0) {
            }
        }
        if (interrupts != seenInterrupts) {
            seenInterrupts = interrupts;
            // The second Ctrl-C ends at once; the first stops what runs, as in a session.
            if (seenInterrupts >= 2) {
                ::close(fd);
                return 130;
            }
            // A stop behind a quit acts, but its answer is never sent.
            if (!stopSent) {
                const bool addQuit = session && !quitSent;
                sendAll(fd, addQuit ? "stop\nquit\n" : "stop\n");
                if (addQuit) ownTail = 2;
            }
            stopSent = quitSent = true;
            inputOpen = false;
        }
        if (inputOpen && (fds[2].revents & (POLLIN | POLLHUP))) {
            char buf[4096];
            const ssize_t r = ::read(STDIN_FILENO, buf, sizeof buf);
            if (r > 0) {
                typed.append(buf, static_cast<std::size_t>(r));
                std::size_t nl;
                std::string out;
                while ((nl = typed.find('\n')) != std::string::npos) {
                    std::string l = typed.substr(0, nl + 1);
                    typed.erase(0, nl + 1);
                    const auto first = l.find_first_not_of(" \t");
                    if (first != std::string::npos && l.compare(first, 4, "quit") == 0 &&
                        (l.size() == first + 5 || std::isspace(static_cast<unsigned char>(l[first + 4]))))
                        quitSent = true, inputOpen = false;
                    out += l;
                    if (!inputOpen) break;
                }
                if (!out.empty()) sendAll(fd, out);
            } else if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) {
                // End of input: what runs stops and what waits is dropped, as in a session.
                if (!typed.empty()) sendAll(fd, typed + "\n");
                sendAll(fd, "stop\nquit\n");
                ownTail = 2;
                stopSent = quitSent = true;
                inputOpen = false;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buf[4096];
            const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            partial.append(buf, static_cast<std::size_t>(r));
            std::size_t nl;
            while ((nl = partial.find('\n')) != std::string::npos) {
                std::string l = partial.substr(0, nl);
                partial.erase(0, nl + 1);
                if (skip > 0) {
                    --skip;
                    continue;
                }
                lines.push_back(l);
                if (session && lines.size() > 2) {
                    // The last two wait: the answers to our own stop and quit are not shown.
                    const std::string& shown = lines.front();
                    anyError = anyError || isErrorLine(shown, o.json);
                    std::cout << shown << '\n' << std::flush;
                    lines.erase(lines.begin());
                }
            }
        }
    }
    ::close(fd);
    if (!quitSent || lines.empty()) {
        std::cerr << "stagectl: the panel serving " << o.port << " went away\n";
        return 1;
    }
    if (session) {
        lines.resize(lines.size() - std::min(ownTail, lines.size()));
        for (const std::string& l : lines) {
            anyError = anyError || isErrorLine(l, o.json);
            std::cout << l << '\n';
        }
        std::cout.flush();
        if (seenInterrupts) return 130;
        return anyError ? 1 : 0;
    }
    lines.pop_back();  // quit's answer
    if (lines.empty()) return 1;
    const std::string status = lines.back();
    if (!o.json) lines.pop_back();
    for (const std::string& l : lines) std::cout << l << '\n';
    std::cout.flush();
    if (seenInterrupts) return 130;
    if (gaveUp) {
        std::cerr << "stagectl: gave up after " << *o.timeoutS << " s\n";
        return 1;
    }
    if (isErrorLine(status, o.json)) {
        if (!o.json) std::cerr << "stagectl: " << status.substr(7) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace kvt::cli
