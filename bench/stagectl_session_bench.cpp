// What a lab script saves with one session: N jogs of 0.01 mm on @1 through
// one `stagectl session` against N one-shot `stagectl jog` calls, both on
// stagesim --pace (bytes at 9600 baud, moves in real time) on a pseudo-
// terminal. Each one-shot call starts the program, opens the port and reads
// the controller's settings again; the session does that once. The session's
// time runs from its start to the end of quit. Prints both times and their
// ratio; asserts nothing, exits 1 when a jog failed.
//
//   stagectl_session_bench [N]      (default 200)
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char* const kJog[] = {"jog", "1", "--stage", "0", "--travel", "0.01"};

double secondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Starts `argv`; its standard input and output through pipes (-1: none).
pid_t spawn(std::vector<std::string> args, int* toChild, int* fromChild, bool quiet)
{
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (toChild && pipe(in) != 0) return -1;
    if (fromChild && pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (toChild) {
            dup2(in[0], STDIN_FILENO);
            close(in[0]);
            close(in[1]);
        }
        if (fromChild) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
        } else if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (toChild) {
        close(in[0]);
        *toChild = in[1];
    }
    if (fromChild) {
        close(out[1]);
        *fromChild = out[0];
    }
    return pid;
}

bool readLine(int fd, std::string& line)
{
    line.clear();
    char ch;
    while (read(fd, &ch, 1) == 1) {
        if (ch == '\n') return true;
        line += ch;
    }
    return false;
}

int waitExit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The session's time for n jogs, or a negative number when one failed.
double sessionSeconds(const std::vector<std::string>& common, int n)
{
    const auto start = Clock::now();
    std::vector<std::string> args = common;
    args.push_back("session");
    int to = -1, from = -1;
    const pid_t pid = spawn(args, &to, &from, false);
    if (pid < 0) return -1;
    std::string line = "";
    for (const char* w : kJog) line += std::string(line.empty() ? "" : " ") + w;
    line += "\n";
    int done = 0;
    for (int i = 0; i < n; ++i) {
        if (write(to, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
        std::string got;
        while (readLine(from, got) && got != "ok" && got.rfind("error: ", 0) != 0) {
        }
        if (got != "ok") {
            std::fprintf(stderr, "session jog %d: %s\n", i + 1, got.c_str());
            break;
        }
        ++done;
    }
    const char quit[] = "quit\n";
    [[maybe_unused]] const ssize_t w = write(to, quit, sizeof quit - 1);
    close(to);
    std::string rest;
    while (readLine(from, rest)) {
    }
    close(from);
    const int code = waitExit(pid);
    const double s = secondsSince(start);
    return done == n && code == 0 ? s : -1;
}

double oneShotSeconds(const std::vector<std::string>& common, int n)
{
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> args = common;
        args.insert(args.end(), std::begin(kJog), std::end(kJog));
        const pid_t pid = spawn(args, nullptr, nullptr, true);
        const int code = pid < 0 ? -1 : waitExit(pid);
        if (code != 0) {
            std::fprintf(stderr, "one-shot jog %d: exit status %d\n", i + 1, code);
            return -1;
        }
    }
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::atoi(argv[1]) : 200;
    if (n < 1) {
        std::fprintf(stderr, "usage: stagectl_session_bench [N]\n");
        return 2;
    }
    int simOut = -1;
    const pid_t sim = spawn({STAGESIM_PATH, "--pace"}, nullptr, &simOut, false);
    std::string path;
    if (sim < 0 || !readLine(simOut, path) || path.empty()) {
        std::fprintf(stderr, "stagesim did not start\n");
        return 1;
    }
    char dir[] = "/tmp/stagectl_session_benchXXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string profile = std::string(dir) + "/StageCtrl.ini";
    const std::vector<std::string> common = {STAGECTL_PATH, "--port", path, "--profile", profile};

    std::printf("%d jogs of 0.01 mm on @1, stagesim --pace on %s\n", n, path.c_str());
    const double session = sessionSeconds(common, n);
    const double oneShot = session < 0 ? -1 : oneShotSeconds(common, n);

    kill(sim, SIGTERM);
    waitExit(sim);
    close(simOut);
    unlink(profile.c_str());
    rmdir(dir);
    if (session < 0 || oneShot < 0) return 1;
    std::printf("session:  %8.2f s  (%6.1f ms a jog)\n", session, 1000 * session / n);
    std::printf("one-shot: %8.2f s  (%6.1f ms a call)\n", oneShot, 1000 * oneShot / n);
    std::printf("one-shot / session: %.2f\n", oneShot / session);
    return 0;
}
