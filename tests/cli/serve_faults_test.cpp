// stagectl serve under faults, on stagesim with real sockets: a stop in the
// same write as the move it stops (and the same in a session), SIGTERM and
// Ctrl-C with moves queued, every answer written before the close, --timeout
// refused, and a client that writes without reading.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

#include "serve_client.h"
#include "stagectl_process.h"

namespace kvt::test {
namespace {

bool startsWith(const std::string& s, const std::string& p)
{
    return s.rfind(p, 0) == 0;
}

// A serve on stagesim (-v: each frame it received on its standard error).
struct Server {
    QTemporaryDir dir;
    Stagesim sim;
    QProcess serve;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::string socket, err;
    std::vector<std::string> frames;  // received by stagesim, hex

    std::string profile() const { return dir.filePath(QStringLiteral("p.ini")).toStdString(); }
    Server()
    {
        const std::string run = dir.filePath(QStringLiteral("run")).toStdString();
        ::mkdir(run.c_str(), 0700);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(run));
    }
    bool start(double timeScale = 0.2)
    {
        if (!sim.start({QStringLiteral("-v"), QStringLiteral("--time-scale"), QString::number(timeScale)}))
            return false;
        serve.setProcessEnvironment(env);
        serve.start(QStringLiteral(STAGECTL_PATH), qargs({"--port", sim.path, "--profile", profile(), "serve"}));
        QElapsedTimer t;
        t.start();
        while (err.find('\n') == std::string::npos && t.elapsed() < 10000 && serve.state() != QProcess::NotRunning) {
            serve.waitForReadyRead(100);
            err += serve.readAllStandardError().toStdString();
        }
        const auto on = err.find(" on ");
        if (on == std::string::npos) return false;
        socket = err.substr(on + 4, err.find_first_of(",\n", on) - on - 4);
        return true;
    }
    LineClient client()
    {
        auto c = LineClient::local(socket);
        EXPECT_TRUE(c) << "no server at " << socket;
        return std::move(*c);
    }
    // The frames stagesim received so far, once the line has been quiet a while.
    const std::vector<std::string>& received()
    {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < 300) {
            sim.proc.waitForReadyRead(50);
            const auto more = splitLines(sim.proc.readAllStandardError());
            for (const auto& l : more)
                if (startsWith(l, "frame ")) frames.push_back(l.substr(6));
            if (!more.empty()) quiet.restart();
        }
        return frames;
    }
    // Moves started at `address` among the frames from `from` on.
    int starts(std::size_t from, int address)
    {
        const auto& f = received();
        char head[8];
        std::snprintf(head, sizeof head, "%02X 47", address);
        int n = 0;
        for (std::size_t i = from; i < f.size(); ++i)
            if (f[i].size() > 14 && f[i].substr(9, 5) == head) ++n;
        return n;
    }
    // The exit code once it ended (-1: it did not end, or crashed).
    int ended(int ms = 20000)
    {
        if (!serve.waitForFinished(ms)) return -1;
        err += serve.readAllStandardError().toStdString();
        return serve.exitStatus() == QProcess::NormalExit ? serve.exitCode() : -1;
    }
    ~Server()
    {
        if (serve.state() != QProcess::NotRunning) {
            serve.kill();
            serve.waitForFinished(5000);
        }
    }
};

// The lines up to the server's close.
std::vector<std::string> untilClosed(LineClient& c)
{
    std::vector<std::string> lines;
    while (auto l = c.line(20000)) lines.push_back(*l);
    return lines;
}

bool waitFor(LineClient& c, const std::string& text)
{
    for (int i = 0; i < 1500; ++i) {
        if (c.ask("status").find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A stop in the same write as the commands it cancels, or behind the command
// that runs: what waits never starts, the stop is answered in its place, and
// the line serves the next command.
TEST(ServeFaults, AStopCancelsWhatWaitsWhereverItWasQueued)
{
    Server s;
    ASSERT_TRUE(s.start()) << s.err;
    LineClient a = s.client();
    LineClient b = s.client();
    for (const char* l : {"stage 1 2", "stage 2 2"}) ASSERT_EQ(a.ask(l), "ok");
    struct Case {
        const char* name;
        const char* running;  // what a runs first, if anything
        const char* write;    // then, in one write
        bool fromOther;       // b sends the stop
        std::vector<std::string> cancelled;
    };
    const Case cases[] = {
        {"in the same write as the jog", nullptr, "jog 2 --travel 3 --speed 1\nstop\n", false,
         {"error: cancelled by stop from local-1", "ok"}},
        {"behind a's own running jog", "jog 1 --travel 0.5 --cycles 4\n", "jog 2 --travel 1\nstop\n", false,
         {"error: cancelled by stop from local-1", "ok"}},
        {"behind the holder's jog, from another client", "jog 1 --travel 0.5 --cycles 4\n",
         "jog 2 --travel 1\nposition 2\n", true,
         {"error: cancelled by stop from local-2", "error: cancelled by stop from local-2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(a.ask("zero 1"), "ok zero 1 0 mm known");
        ASSERT_EQ(a.ask("zero 2"), "ok zero 2 0 mm known");
        const std::size_t mark = s.received().size();
        std::vector<std::string> got;
        if (c.running) {
            ASSERT_TRUE(a.send(c.running));
            ASSERT_TRUE(waitFor(b, "running"));
        }
        ASSERT_TRUE(a.send(c.write));
        if (c.fromOther) {
            EXPECT_EQ(b.ask("stop"), "ok");
        }
        if (c.running) got.push_back(a.line().value_or("(none)"));  // the running jog's end
        for (std::size_t i = 0; i < c.cancelled.size(); ++i) got.push_back(a.line().value_or("(none)"));
        std::vector<std::string> want = c.cancelled;
        if (c.running) want.insert(want.begin(), got.front());
        EXPECT_EQ(got, want);
        EXPECT_EQ(s.starts(mark, 2), 0) << "nothing of @2 went out";
        EXPECT_LT(s.starts(mark, 1), 4) << "the run on @1 stopped";
        EXPECT_EQ(a.ask("position 2"), "ok position 2 0 mm known");
        EXPECT_EQ(b.ask("jog 2 --travel 0.2"), "ok jog 2 0.2 mm known") << "the next jog runs";
    }
}

// The same lines in one read of a session, direct and through a serving panel.
TEST(ServeFaults, ASessionCancelsTheJogReadWithItsStop)
{
    for (bool served : {false, true}) {
        SCOPED_TRACE(served ? "through the server" : "direct");
        Server s;
        ASSERT_TRUE(served ? s.start() : s.sim.start({QStringLiteral("-v"), QStringLiteral("--time-scale"),
                                                      QStringLiteral("0.2")}));
        QProcess p;
        p.setProcessEnvironment(s.env);
        p.start(QStringLiteral(STAGECTL_PATH), qargs({"--port", s.sim.path, "--profile", s.profile(), "session"}));
        ASSERT_TRUE(p.waitForStarted(5000));
        p.write("stage 1 2\nzero 1\n");
        QElapsedTimer t;
        t.start();
        QByteArray out;
        while (out.count('\n') < 3 && t.elapsed() < 20000) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
        }
        const std::size_t mark = s.received().size();
        p.write("jog 1 --travel 3 --speed 1\nstop\nposition 1\nquit\n");
        ASSERT_TRUE(p.waitForFinished(30000));
        const auto lines = splitLines(out + p.readAllStandardOutput());
        ASSERT_GE(lines.size(), 4u) << joined(lines);
        const std::vector<std::string> tail(lines.end() - 5, lines.end());
        EXPECT_TRUE(startsWith(tail[0], "error: cancelled by stop")) << joined(lines);
        EXPECT_EQ(tail[1], "ok") << joined(lines);
        EXPECT_EQ(tail[2], "position: 0 mm (known)") << joined(lines);
        EXPECT_EQ(s.starts(mark, 1), 0) << "the jog sent nothing";
    }
}

// SIGTERM or Ctrl-C with three jogs in one write: the first stops after the
// move on the line, the other two never start; every client reads each answer, then the
// end of the connection, and the server exits 0.
TEST(ServeFaults, SigtermAndCtrlCStopWhatRunsCancelWhatWaitsAndAnswerEveryLineBeforeClosing)
{
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        Server s;
        ASSERT_TRUE(s.start()) << s.err;
        LineClient a = s.client();
        LineClient b = s.client();
        LineClient deaf = s.client();  // asks and never reads
        ASSERT_EQ(a.ask("stage 1 2"), "ok");
        ASSERT_EQ(a.ask("zero 1"), "ok zero 1 0 mm known");
        const std::size_t mark = s.received().size();
        ASSERT_TRUE(a.send("jog 1 --travel 1 --cycles 3\njog 1 --travel 2\njog 1 --travel 2\n"));
        ASSERT_TRUE(waitFor(b, "running"));
        std::string many;
        for (int i = 0; i < 20000; ++i) many += "position 1\n";
        deaf.send(many);
        ::kill(static_cast<pid_t>(s.serve.processId()), sig);
        const auto got = untilClosed(a);
        ASSERT_EQ(got.size(), 3u) << joined(got);
        EXPECT_TRUE(startsWith(got[0], "error: ")) << "stopped: " << got[0];
        EXPECT_EQ(got[1], "error: server stopping");
        EXPECT_EQ(got[2], "error: server stopping");
        EXPECT_TRUE(b.closedByServer());
        EXPECT_EQ(s.ended(), 0) << s.err;
        EXPECT_EQ(s.starts(mark, 1), 1) << "only the move on the line ended";
    }
}

TEST(ServeFaults, TimeoutIsRefusedWithServe)
{
    Server s;
    QProcess p;
    p.setProcessEnvironment(s.env);
    p.start(QStringLiteral(STAGECTL_PATH),
            qargs({"--timeout", "3", "--port", "sim", "--profile", s.profile(), "serve", "--tcp", "0"}));
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2);
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_TRUE(startsWith(err, "stagectl: --timeout does not apply to serve")) << err;
}

// A client that starts a long jog and writes without reading: the server
// stops reading it (the socket fills), and reads it again as its lines are
// answered; every line gets its answer, those waiting when another client
// stops the jog cancelled.
TEST(ServeFaults, AClientWritingWithoutReadingIsReadNoFurtherThanItsBound)
{
    Server s;
    ASSERT_TRUE(s.start(1)) << s.err;
    LineClient a = s.client();
    LineClient b = s.client();
    ASSERT_EQ(a.ask("stage 1 2"), "ok");
    ASSERT_TRUE(a.send("jog 1 --travel 0.5 --speed 5 --cycles 200\n"));
    ASSERT_TRUE(waitFor(b, "running"));
    std::string chunk;
    for (int i = 0; i < 4096; ++i) chunk += "position 1\n";
    std::size_t sent = 0;
    bool blocked = false;
    while (sent < (32u << 20) && !blocked) {
        pollfd p{a.fd(), POLLOUT, 0};
        if (::poll(&p, 1, 1500) <= 0) {
            blocked = true;
            break;
        }
        const ssize_t n = ::send(a.fd(), chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<std::size_t>(n);
    }
    EXPECT_TRUE(blocked) << sent << " bytes taken";
    EXPECT_LT(sent, 4u << 20);
    // A partial line at the end is not a line.
    const std::size_t lines = sent / 11;
    if (sent % 11) a.send(std::string("position 1\n").substr(sent % 11));
    EXPECT_EQ(b.ask("stop"), "ok");
    EXPECT_TRUE(startsWith(a.line().value_or(""), "error: ")) << "the stopped jog";
    const std::size_t total = lines + (sent % 11 ? 1 : 0);
    std::size_t answered = 0;
    while (answered < total) {
        const auto l = a.line(10000);
        // Cancelled by the stop while they waited, or read after it and answered.
        if (!l || !(startsWith(*l, "ok position 1 ") || *l == "error: cancelled by stop from local-2")) break;
        ++answered;
    }
    EXPECT_EQ(answered, total);
}

// A second serve of a port held by the first says why once, on standard error.
TEST(ServeFaults, ASecondServeOfAHeldPortSaysWhyOnce)
{
    Server s;
    ASSERT_TRUE(s.start()) << s.err;
    QProcess p;
    p.setProcessEnvironment(s.env);
    p.start(QStringLiteral(STAGECTL_PATH), qargs({"--port", s.sim.path, "--profile", s.profile(), "serve"}));
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 1);
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardOutput().toStdString(), "");
    std::size_t said = 0;
    for (auto at = err.find("stagectl: "); at != std::string::npos; at = err.find("stagectl: ", at + 1)) ++said;
    EXPECT_EQ(said, 1u) << err;
    EXPECT_TRUE(startsWith(s.client().ask("status"), "ok status idle")) << "the first serves on";
}

}  // namespace
}  // namespace kvt::test
