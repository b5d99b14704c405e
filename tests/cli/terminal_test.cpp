// stagectl with its own terminal, as an operator starts it: the progress line
// on standard error, and Ctrl-C typed at the keyboard.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <functional>
#include <sstream>
#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "cli/progress_line.h"
#include "cli/stagectl_process.h"
#include "program/program_file.h"

namespace kvt::cli {
namespace {

using kvt::test::Stagesim;

// Fields are steps done, steps in all, a third the text does not show, and milliseconds left. The
// second argument is the bar's width in characters.
TEST(ProgressText, BarStepsAndTimeLeft)
{
    // 3 of 10 on a bar of 10 fills three places, and 12000 ms reads as 0:00:12.
    EXPECT_EQ(progressText({3, 10, 1000, 12000}, 10), "[###-------]  3/10  剩余 0:00:12");
    // No steps at all must give an empty bar, not a division by zero.
    EXPECT_EQ(progressText({0, 0, 0, 0}, 4), "[----]  0/0  剩余 0:00:00");
    EXPECT_EQ(progressText({7, 7, 0, 0}, 4), "[####]  7/7  剩余 0:00:00");
}

// Output lines never land on top of the progress line: it is cleared before
// each line and drawn again afterwards.
TEST(ProgressText, TheLineStepsAsideForOutput)
{
    std::ostringstream err, out;
    ProgressLine line(err, true);
    // The hook sits in front of the buffer of `out` and calls clear() as a line of output begins,
    // so whoever writes to `hooked` needs no knowledge of the bar.
    LineStartHook hook(out.rdbuf(), [&] { line.clear(); });
    std::ostream hooked(&hook);
    PanelStatus s;
    s.running = true;
    // 1 of 4 on the line's bar of 20 places gives five marks.
    s.progress = {1, 4, 0, 3000};
    line.update(s);
    EXPECT_EQ(err.str(), "\r[#####---------------]  1/4  剩余 0:00:03");
    hooked << "#01 ok" << '\n';
    hooked.flush();
    EXPECT_EQ(out.str(), "#01 ok\n");
    EXPECT_EQ(err.str().substr(err.str().size() - 1), "\r");  // wiped, cursor at the start
    s.running = false;
    err.str("");
    line.update(s);
    EXPECT_EQ(err.str(), "");  // nothing left to wipe
}


// Reads what the terminal shows until `until` holds or the child ends.
bool readTerminal(int master, pid_t child, std::string& seen, int& status,
                  const std::function<bool()>& until, int ms)
{
    // The loop has two ways out besides the condition: the deadline `ms` and the end of the child.
    // A child that ends is reaped here, so `status` is filled in for the caller and for `until`.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        pollfd p{master, POLLIN, 0};
        // The short wait lets a silent child still be checked for its end about every 50 ms.
        if (::poll(&p, 1, 50) > 0) {
            char b[512];
            const ssize_t n = ::read(master, b, sizeof b);
            if (n > 0) seen.append(b, static_cast<std::size_t>(n));
        }
        if (until()) return true;
        // The condition is asked once more because it may look at `status`, which has only just
        // been set.
        if (::waitpid(child, &status, WNOHANG) == child) return until();
    }
    return false;
}

TEST(StagectlTerminal, ShowsProgressAndStopsAtCtrlCTypedOnTheTerminal)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({}));
    QTemporaryDir dir;
    const std::string file = dir.filePath("long.sc1").toStdString();
    // Twenty steps of about a second leave time to see the bar and interrupt the run well before
    // its end.
    std::vector<ProgramStep> steps(20);
    for (auto& s : steps) {
        s.address = 1;
        s.speedIndex = 1;
        s.setPulseValue(1174);  // a second each
        s.signedTravel = 1;
    }
    ASSERT_FALSE(writeProgramFile(file, steps));
    const std::string profile = dir.filePath("p.ini").toStdString();

    int master = -1;
    // forkpty makes the new terminal the child's controlling terminal and its standard input,
    // output and error. That is why the bar is drawn, and why a typed Ctrl-C reaches the child as
    // a signal.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(STAGECTL_PATH, STAGECTL_PATH, "--port", sim.path.c_str(), "--profile",
                profile.c_str(), "run", file.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    // With -1, WIFEXITED is false, so the wait for the end below cannot succeed before waitpid has
    // stored a real status.
    int status = -1;
    // The bar comes while the first moves run.
    ASSERT_TRUE(readTerminal(master, child, seen, status,
                             [&] { return seen.find("/20  剩余 0:00:") != std::string::npos; }, 10000))
        << seen;
    EXPECT_NE(seen.find("\r[--------------------]  0/20  剩余 0:00:2"), std::string::npos) << seen;

    // Only the byte is written; the terminal itself turns it into SIGINT for the foreground
    // process group.
    ASSERT_EQ(::write(master, "\x03", 1), 1);  // Ctrl-C, as typed
    bool ended = readTerminal(master, child, seen, status, [&] { return WIFEXITED(status); }, 10000);
    if (!ended) ::kill(child, SIGKILL);
    ::close(master);
    ASSERT_TRUE(ended) << seen;
    // 130 is 128 plus 2, the number of SIGINT, as shells report an interrupted command.
    EXPECT_EQ(WEXITSTATUS(status), 130) << seen;
    EXPECT_NE(seen.find("正在停止：等待@"), std::string::npos) << seen;
    EXPECT_NE(seen.find("(Ctrl-C again ends at once)"), std::string::npos) << seen;
    EXPECT_NE(seen.find("运行已停止：已完成"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("方案执行完毕"), std::string::npos) << seen;
}

// QProcess connects standard error to a pipe, so the same run that draws a bar on a terminal must
// leave it empty here.
TEST(StagectlTerminal, APipeGetsNoProgressLine)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({}));
    QTemporaryDir dir;
    const std::string file = dir.filePath("short.sc1").toStdString();
    std::vector<ProgramStep> steps(2);
    for (auto& s : steps) {
        s.address = 1;
        s.speedIndex = 19;
        s.setPulseValue(2000);
        s.signedTravel = 1;
    }
    ASSERT_FALSE(writeProgramFile(file, steps));
    QProcess p;
    p.start(QStringLiteral(STAGECTL_PATH),
            {"--port", QString::fromStdString(sim.path), "--profile", dir.filePath("p.ini"), "run",
             QString::fromStdString(file)});
    ASSERT_TRUE(p.waitForFinished(20000));
    // The message is only evaluated when the check fails, so on success it does not take the text
    // that the next line reads.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
}

}  // namespace
}  // namespace kvt::cli
