// stagectl session: many commands on one open port, each answered with one
// status line in the order they came; stop, end of input and Ctrl-C while a
// run goes on; --json read back as JSON.
#include <gtest/gtest.h>
#include <signal.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

#include "cli/stagectl_process.h"
#include "base/texts.h"
#include "program/program_file.h"

namespace kvt {
namespace {

using test::joined;
using test::qargs;
using test::splitLines;
using test::Stagesim;

bool isStatus(const std::string& line)
{
    return line == "ok" || line.rfind("error: ", 0) == 0 ||
           line.find("\"event\":\"done\"") != std::string::npos;
}

// A session as a script drives it: a line in, its answer out.
struct SessionProc {
    QProcess p;
    std::vector<std::string> lines;  // standard output so far
    std::size_t next = 0;            // the first line no answer took yet
    QByteArray pending;

    // `command`: session, or a one-shot command driven the same way.
    explicit SessionProc(const std::vector<std::string>& args,
                         const std::vector<std::string>& command = {"session"})
    {
        std::vector<std::string> all = args;
        all.insert(all.end(), command.begin(), command.end());
        p.start(QStringLiteral(STAGECTL_PATH), qargs(all));
        EXPECT_TRUE(p.waitForStarted(5000));
    }
    ~SessionProc()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    void send(const std::string& text)
    {
        p.write(QByteArray::fromStdString(text));
        p.waitForBytesWritten(5000);
    }
    void read(int ms)
    {
        p.waitForReadyRead(ms);
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0;) {
            lines.push_back(pending.left(nl).toStdString());
            pending.remove(0, nl + 1);
        }
    }
    // The lines until a line that holds `text`; empty when it did not come.
    std::vector<std::string> until(const std::function<bool(const std::string&)>& last,
                                   int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            for (std::size_t i = next; i < lines.size(); ++i) {
                if (!last(lines[i])) continue;
                std::vector<std::string> got(lines.begin() + static_cast<std::ptrdiff_t>(next),
                                             lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                next = i + 1;
                return got;
            }
            if (t.elapsed() > ms || p.state() == QProcess::NotRunning) {
                read(0);
                if (t.elapsed() > ms || p.state() == QProcess::NotRunning) return {};
            }
            read(100);
        }
    }
    // The next answer, through its status line.
    std::vector<std::string> answer() { return until(isStatus); }
    std::string status()
    {
        const auto a = answer();
        return a.empty() ? "(no answer)" : a.back();
    }
    std::vector<std::string> ask(const std::string& line)
    {
        send(line + "\n");
        return answer();
    }
    // Waits for the end; the exit code, -1 for a crash or no end.
    int finish()
    {
        if (!p.waitForFinished(30000)) return -2;
        read(0);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    std::string rest() const
    {
        return joined({lines.begin() + static_cast<std::ptrdiff_t>(next), lines.end()});
    }
};

bool has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::size_t countPrefix(const std::vector<std::string>& lines, const std::string& prefix)
{
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

const std::string kReadOf1 = "> 11 11 40 01 52";  // ReadRegisters to @1

// The positions table: the speed list's figure of the last timed move beside
// what it went at (on the line's clock, so only its form is checked).
TEST(StagectlSession, StatusShowsTheListedSpeedBesideTheMeasuredOne)
{
    QTemporaryDir dir;
    SessionProc s({"--profile", dir.filePath("p.ini").toStdString()});
    EXPECT_EQ(s.ask("status"), (std::vector<std::string>{"ok"}));  // nothing learned yet
    auto a = s.ask("jog 1 --stage 0 --travel 4 --speed 19");
    ASSERT_EQ(a.back(), "ok") << joined(a);
    a = s.ask("status");
    ASSERT_EQ(a.size(), 2u) << joined(a);
    const std::string head = "@1 4 mm (unknown)  KVT-ASeries  速度 23.7 mm/s，实测 ";
    EXPECT_EQ(a[0].rfind(head, 0), 0u) << a[0];
    EXPECT_EQ(a[0].substr(a[0].size() - 5), " mm/s") << a[0];
    EXPECT_EQ(a[1], "ok");
}

// ---- The panel keeps what it learned from one command to the next.

TEST(StagectlSession, PositionsStayAndSettingsAreReadOnce)
{
    QTemporaryDir dir;
    const QString profile = dir.filePath("p.ini");
    SessionProc s({"--verbose", "--profile", profile.toStdString()});

    auto a = s.ask("jog 1 --stage 0 --travel 0.05 --speed 19");
    ASSERT_EQ(a.back(), "ok") << joined(a) << s.p.readAllStandardError().toStdString();
    EXPECT_EQ(countPrefix(a, kReadOf1), 3u) << "the settings of @1 are read:\n" << joined(a);
    EXPECT_TRUE(has(a, "message: " + text(TxtRunDone))) << joined(a);

    a = s.ask("jog 1 --travel 0.05 --speed 19");
    EXPECT_EQ(a.back(), "ok") << joined(a);
    a = s.ask("jog 1 --dir 1 --travel 0.02 --speed 19");
    EXPECT_EQ(a.back(), "ok") << joined(a);
    a = s.ask("info 1");
    EXPECT_EQ(a, (std::vector<std::string>{"model: KVT-7310,Ver01", "address: 1", "flags: 0x00",
                                           "microsteps: 20", "ramp: 150", "start-speed: 10",
                                           "key-speed: 17", "ok"}))
        << "known settings are not read again";

    // Towards the far end and back: 0.05 + 0.05 - 0.02, as the panel shows it.
    EXPECT_EQ(s.ask("position 1"), (std::vector<std::string>{"position: 0.08 mm (unknown)", "ok"}));
    // Nothing known of @2: nothing is asked of it either.
    EXPECT_EQ(s.ask("position 2"), (std::vector<std::string>{"position: 0 (unknown)", "ok"}));
    EXPECT_EQ(countPrefix(s.lines, "> 11 11 40 02"), 0u);

    // The stage reaches the profile as soon as it is chosen, so that a crash
    // keeps the unit the journal's positions are summed in.
    EXPECT_TRUE(QFile::exists(profile));
    a = s.ask("zero 1");
    EXPECT_EQ(a.back(), "ok") << joined(a);
    EXPECT_EQ(a.at(a.size() - 2), "position: 0 mm (known)");  // a display zero vouches for it
    EXPECT_EQ(s.ask("position 1"), (std::vector<std::string>{"position: 0 mm (known)", "ok"}));
    EXPECT_EQ(countPrefix(s.lines, kReadOf1), 3u) << joined(s.lines);

    EXPECT_EQ(s.ask("quit"), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(s.finish(), 0);
    QFile ini(profile);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("KVT0=0"));
}

// ---- Bad lines: one "error:" each, and the session goes on.

TEST(StagectlSession, ABadLineIsAnsweredWithAnErrorAndTheSessionGoesOn)
{
    QTemporaryDir dir;
    SessionProc s({"--profile", dir.filePath("p.ini").toStdString()});
    const std::pair<std::string, std::string> table[] = {
        {"frobnicate", "error: unknown command 'frobnicate'"},
        {"jog 1", "error: jog needs --travel"},
        {"info 0", "error: ADDR must be an integer 1..15, not '0'"},
        {"info 1 2", "error: info takes ADDR"},
        {"--verbose scan", "error: --verbose belongs before session, on stagectl's command line"},
        {"scan --port sim", "error: --port belongs before session, on stagectl's command line"},
        {"session", "error: session cannot be given in a session"},
        {"stop now", "error: stop takes no arguments"},
        {"jog 1 --travel \"1", "error: the line ends inside \"...\""},
        {"run " + dir.filePath("missing.sc1").toStdString(),
         "error: cannot read the program file " + dir.filePath("missing.sc1").toStdString()},
        {std::string(70000, 'x'), "error: the line is longer than 65536 bytes"},
        // A NUL inside a word would cut it short wherever it is read.
        {std::string("jog 1 --stage 0 --travel 0.5") + '\0' + "99",
         "error: the word '0.5\\099' holds a NUL byte"},
        {std::string("info 1") + '\0', "error: the word '1\\0' holds a NUL byte"},
        // The panel refuses: its box is the answer's reason.
        {"jog 1 --travel 0.1", "error: " + text(TxtChooseResolution)},
        {"jog 1 --stage 0 --travel -1", "error: " + fill(text(TxtNumRange), "0", "2147483647")},
        // The refused travel is not left behind for the next command to trip on.
        {"zero 9", "error: " + text(TxtNoResponse)},
    };
    for (const auto& [line, status] : table) {
        // Blank lines and comments are no commands: no answer of their own.
        s.send("\n   \n# a comment\n");
        const auto a = s.ask(line);
        ASSERT_FALSE(a.empty()) << line.substr(0, 60);
        EXPECT_EQ(a.back(), status) << line.substr(0, 60) << "\n" << joined(a);
    }
    // Quoted words hold blanks.
    EXPECT_EQ(s.ask("run '" + dir.filePath("no such.sc1").toStdString() + "'").back(),
              "error: cannot read the program file " + dir.filePath("no such.sc1").toStdString());
    const auto a = s.ask("jog 1 --stage 0 --travel 0.01 --speed 19");
    EXPECT_EQ(a.back(), "ok") << joined(a);
    EXPECT_EQ(s.ask("position 1"), (std::vector<std::string>{"position: 0.01 mm (unknown)", "ok"}));
    s.p.closeWriteChannel();
    EXPECT_EQ(s.finish(), 1) << "lines were answered with an error";
    EXPECT_EQ(s.rest(), "");
}

// Lines that come together wait for each other and are answered in order; a
// file that ends with quit runs to its end.
TEST(StagectlSession, LinesThatComeTogetherRunInOrderUpToQuit)
{
    QTemporaryDir dir;
    SessionProc s({"--profile", dir.filePath("p.ini").toStdString()});
    s.send("jog 1 --stage 0 --travel 0.05 --speed 19\n"
           "jog 1 --travel 0.05 --speed 19\n"
           "position 1\n"
           "frobnicate\n"
           "quit\n"
           "position 1\n");
    s.p.closeWriteChannel();
    EXPECT_EQ(s.finish(), 1) << "frobnicate was answered with an error";
    std::vector<std::string> statuses;
    for (const auto& l : s.lines)
        if (isStatus(l)) statuses.push_back(l);
    EXPECT_EQ(statuses, (std::vector<std::string>{"ok", "ok", "ok",
                                                  "error: unknown command 'frobnicate'", "ok"}))
        << joined(s.lines);
    EXPECT_TRUE(has(s.lines, "position: 0.1 mm (unknown)")) << joined(s.lines);
}

// ---- Stop, end of input and Ctrl-C while a run goes on, on stagesim's terminal.

// A program of 40 moves on @1, long enough to be interrupted in its first.
std::string longProgram(const QTemporaryDir& dir)
{
    const std::string file = dir.filePath("long.sc1").toStdString();
    std::vector<ProgramStep> steps(40);
    for (auto& st : steps) {
        st.address = 1;
        st.speedIndex = 1;
        st.setPulseValue(5000);
        st.signedTravel = 5;
    }
    EXPECT_FALSE(writeProgramFile(file, steps));
    return file;
}

// The frames stagesim received, against those stagectl printed.
void expectReceivedAsPrinted(Stagesim& sim, const std::vector<std::string>& out)
{
    std::vector<std::string> printed, received;
    for (const auto& l : out)
        if (l.rfind("> ", 0) == 0) printed.push_back(l.substr(2));
    QElapsedTimer settle;
    settle.start();
    QByteArray log;
    while (settle.elapsed() < 300) {
        sim.proc.waitForReadyRead(50);
        log += sim.proc.readAllStandardError();
    }
    for (const auto& l : splitLines(log))
        if (l.rfind("frame ", 0) == 0) received.push_back(l.substr(6));
    EXPECT_EQ(joined(received), joined(printed)) << "nothing leaves after the stop";
}

TEST(StagectlSessionPty, StopEndsTheRunAfterItsMoveAndDropsWhatWaits)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("-v"), QStringLiteral("--time-scale"),
                           QStringLiteral("0.2")}));
    QTemporaryDir dir;
    const std::string file = longProgram(dir);
    SessionProc s({"--verbose", "--port", sim.path, "--profile", dir.filePath("p.ini").toStdString()});
    s.send("run " + file + "\n");
    ASSERT_FALSE(s.until([](const std::string& l) { return l.rfind("#01 G", 0) == 0; }).empty())
        << joined(s.lines);
    // Both come in one piece: the position query waits behind the run and
    // the stop drops it.
    s.send("position 1\nstop\n");
    auto a = s.answer();
    EXPECT_EQ(a.back(), "error: 运行已停止：已完成1步，共40步。") << joined(a);
    EXPECT_EQ(s.status(), "error: cancelled by stop");
    EXPECT_EQ(s.status(), "ok");
    EXPECT_EQ(s.ask("position 1"), (std::vector<std::string>{"position: 5 (unknown)", "ok"}));
    expectReceivedAsPrinted(sim, s.lines);

    // The port is still open and the run over: the next jog goes out and ends.
    a = s.ask("jog 1 --stage 0 --travel 0.01 --speed 19");
    EXPECT_EQ(a.back(), "ok") << joined(a);
    EXPECT_EQ(countPrefix(a, "message: " + text(TxtRunDone)), 1u) << joined(a);
    EXPECT_EQ(s.ask("stop"), (std::vector<std::string>{"ok"})) << "nothing to stop";
    EXPECT_EQ(s.ask("quit"), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(s.finish(), 1) << "the run was stopped, the position cancelled";
}

// A run past the session's time limit is answered and goes on; stop still
// reaches it, and the next command waits for its end.
TEST(StagectlSessionPty, ARunPastItsTimeLimitIsAnsweredAndStopStillStopsIt)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("-v"), QStringLiteral("--time-scale"),
                           QStringLiteral("0.2")}));
    QTemporaryDir dir;
    const std::string file = longProgram(dir);
    SessionProc s({"--verbose", "--timeout", "0.5", "--port", sim.path, "--profile",
                   dir.filePath("p.ini").toStdString()});
    auto a = s.ask("run " + file);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.back(), "error: gave up after 0.5 s") << joined(a);
    EXPECT_EQ(s.ask("stop"), (std::vector<std::string>{"ok"}));
    a = s.ask("info 1");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.back(), "ok") << joined(a);
    // The run's end came before the settings were read.
    std::size_t done = 0;
    const std::string stopped = "message: 运行已停止：已完成";
    for (const auto& l : a)
        if (l.rfind(stopped, 0) == 0) done = std::stoul(l.substr(stopped.size()));
    ASSERT_GT(done, 0u) << joined(a);
    EXPECT_EQ(s.ask("position 1"),
              (std::vector<std::string>{"position: " + std::to_string(5 * done) + " (unknown)", "ok"}));
    expectReceivedAsPrinted(sim, s.lines);
    EXPECT_EQ(s.ask("quit"), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(s.finish(), 1) << "the run gave up";
}

struct Ending {
    const char* name;
    std::function<void(SessionProc&)> end;
    int code;
    const char* cancelled;
};

TEST(StagectlSessionPty, EndOfInputCtrlCOrSigtermMidRunStopsSavesAndEnds)
{
    const Ending endings[] = {
        {"end of input", [](SessionProc& s) { s.p.closeWriteChannel(); }, 1,
         "error: cancelled: end of input"},
        {"Ctrl-C", [](SessionProc& s) { ::kill(static_cast<pid_t>(s.p.processId()), SIGINT); }, 130,
         "error: cancelled: interrupted"},
        {"SIGTERM", [](SessionProc& s) { ::kill(static_cast<pid_t>(s.p.processId()), SIGTERM); }, 1,
         "error: cancelled: interrupted"},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        Stagesim sim;
        ASSERT_TRUE(sim.start({QStringLiteral("-v"), QStringLiteral("--time-scale"),
                               QStringLiteral("0.2")}));
        QTemporaryDir dir;
        const std::string file = longProgram(dir);
        const QString profile = dir.filePath("p.ini");
        SessionProc s({"--verbose", "--port", sim.path, "--profile", profile.toStdString()});
        s.send("run " + file + "\njog 1 --travel 1\n");
        ASSERT_FALSE(s.until([](const std::string& l) { return l.rfind("#01 G", 0) == 0; }).empty())
            << joined(s.lines);
        e.end(s);
        EXPECT_EQ(s.finish(), e.code) << s.p.readAllStandardError().toStdString();
        EXPECT_EQ(s.status(), "error: 运行已停止：已完成1步，共40步。") << joined(s.lines);
        EXPECT_EQ(s.status(), e.cancelled) << "the jog waiting behind the run never starts";
        EXPECT_EQ(s.rest(), "");
        EXPECT_TRUE(QFile::exists(profile));
        expectReceivedAsPrinted(sim, s.lines);
    }
}

// The second Ctrl-C ends at once, and still ends the command going on, and
// each line waiting, with its answer.
TEST(StagectlSessionPty, ASecondCtrlCStillAnswersTheCommandGoingOn)
{
    struct Call {
        const char* name;
        std::vector<std::string> command;  // FILE for the program
        std::vector<QString> dones;        // command and error of each "done", in order
    };
    const Call calls[] = {
        {"one-shot", {"run", "FILE"}, {"run", "interrupted"}},
        {"session", {"session"}, {"run", "interrupted", "position", "cancelled: interrupted"}},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        Stagesim sim;
        ASSERT_TRUE(sim.start({QStringLiteral("--time-scale"), QStringLiteral("0.2")}));
        QTemporaryDir dir;
        const std::string file = longProgram(dir);
        std::vector<std::string> command = c.command;
        for (auto& w : command)
            if (w == "FILE") w = file;
        SessionProc s(
            {"--json", "--port", sim.path, "--profile", dir.filePath("p.ini").toStdString()},
            command);
        if (command[0] == "session") s.send("run " + file + "\nposition 1\n");
        ASSERT_FALSE(s.until([](const std::string& l) {
                          return l.find("#01 G") != std::string::npos;
                      }).empty())
            << joined(s.lines);
        const auto pid = static_cast<pid_t>(s.p.processId());
        ::kill(pid, SIGINT);
        // Signals of one kind do not queue: the second goes once the first was taken.
        QByteArray err;
        QElapsedTimer t;
        t.start();
        while (!err.contains("Ctrl-C again ends at once") && t.elapsed() < 10000) {
            s.read(50);
            err += s.p.readAllStandardError();
        }
        ASSERT_TRUE(err.contains("Ctrl-C again ends at once")) << err.toStdString();
        ::kill(pid, SIGINT);
        EXPECT_EQ(s.finish(), 130);
        std::vector<QString> dones;
        for (const auto& l : s.lines) {
            const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(l)).object();
            if (o["event"] != "done") continue;
            EXPECT_EQ(o["ok"], false) << l;
            dones.push_back(o["command"].toString());
            dones.push_back(o["error"].toString());
        }
        EXPECT_EQ(dones, c.dones) << joined(s.lines);
    }
}

// A scan ends at once, whatever stops it, and says what it found so far.
TEST(StagectlSessionPty, StopEndOfInputAndCtrlCEndAScanWithWhatItFound)
{
    struct ScanEnding {
        const char* name;
        std::vector<std::string> command;
        std::function<void(SessionProc&)> end;
        int code;
    };
    const auto ctrlC = [](SessionProc& s) { ::kill(static_cast<pid_t>(s.p.processId()), SIGINT); };
    const ScanEnding endings[] = {
        {"stop", {"session"}, [](SessionProc& s) { s.send("stop\nquit\n"); }, 1},
        {"end of input", {"session"}, [](SessionProc& s) { s.p.closeWriteChannel(); }, 1},
        {"Ctrl-C in a session", {"session"}, ctrlC, 130},
        {"Ctrl-C of a one-shot scan", {"scan"}, ctrlC, 130},
    };
    for (const ScanEnding& e : endings) {
        SCOPED_TRACE(e.name);
        Stagesim sim;
        ASSERT_TRUE(sim.start({QStringLiteral("-v")}));
        QTemporaryDir dir;
        SessionProc s({"--json", "--verbose", "--port", sim.path, "--profile",
                       dir.filePath("p.ini").toStdString()},
                      e.command);
        if (e.command[0] == "session") s.send("scan\n");
        ASSERT_FALSE(
            s.until([](const std::string& l) { return l.find("\"#01 R ") != std::string::npos; })
                .empty())
            << joined(s.lines);
        e.end(s);
        EXPECT_EQ(s.finish(), e.code) << s.p.readAllStandardError().toStdString();

        std::vector<std::string> frames;
        QJsonObject scan;
        std::vector<QString> statuses;
        for (const auto& l : s.lines) {
            const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(l)).object();
            if (o["event"] == "frame") frames.push_back("> " + o["bytes"].toString().toStdString());
            if (o["event"] != "done") continue;
            statuses.push_back(o["command"].toString());
            if (o["command"] == "scan") scan = o;
        }
        EXPECT_EQ(statuses.front(), "scan") << joined(s.lines);
        EXPECT_EQ(scan["ok"], false) << joined(s.lines);
        // The bus holds @1..@5: the scan stopped before the first it did not reach.
        const QJsonArray found = scan["addresses"].toArray();
        ASSERT_FALSE(found.isEmpty()) << joined(s.lines);
        ASSERT_LT(found.size(), 5) << joined(s.lines);
        std::string names;
        for (qsizetype i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].toInt(), i + 1);
            names += " @" + std::to_string(i + 1);
        }
        EXPECT_EQ(scan["error"].toString().toStdString(),
                  "scan stopped at @" + std::to_string(found.size() + 1) + "; found" + names);
        if (e.command[0] == "session" && e.code == 1)
            EXPECT_EQ(statuses.back(), e.name == std::string("stop") ? "quit" : "scan");
        expectReceivedAsPrinted(sim, frames);
    }
}

// The terminal goes away during a scan: the scan and the next command each say
// which port was lost, never the port's own text (a stale errno).
TEST(StagectlSessionPty, APortLostDuringAScanIsNamedThenAndAtTheNextCommand)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("-v")}));
    QTemporaryDir dir;
    SessionProc s({"--port", sim.path, "--profile", dir.filePath("p.ini").toStdString()});
    s.send("scan\n");
    ASSERT_FALSE(s.until([](const std::string& l) { return l.rfind("#01 R ", 0) == 0; }).empty())
        << joined(s.lines);
    sim.proc.kill();
    sim.proc.waitForFinished(5000);
    const std::string lost = "串口" + sim.path + "已断开（适配器被拔出或已被关闭）。";
    auto a = s.answer();
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(has(a, "message: " + lost)) << joined(a);
    EXPECT_EQ(a.back().rfind("error: ", 0), 0u) << joined(a);
    a = s.ask("info 1");
    EXPECT_EQ(a, (std::vector<std::string>{"message: " + lost, "error: " + lost}));
    EXPECT_EQ(s.ask("quit"), (std::vector<std::string>{"ok"}));
    EXPECT_EQ(s.finish(), 1);
}

// ---- --json: every line one object, read back with a JSON reader.

std::vector<QJsonObject> objects(const std::vector<std::string>& lines)
{
    std::vector<QJsonObject> all;
    for (const auto& l : lines) {
        QJsonParseError e;
        const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(l), &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << l;
        EXPECT_TRUE(d.isObject()) << l;
        EXPECT_TRUE(d.object().contains("event")) << l;
        all.push_back(d.object());
    }
    return all;
}

TEST(StagectlJson, SessionAndOneShotLinesAreJsonObjects)
{
    QTemporaryDir dir;
    const std::string profile = dir.filePath("p.ini").toStdString();
    SessionProc s({"--json", "--verbose", "--profile", profile});
    auto a = objects(s.ask("jog 1 --stage 0 --travel 0.05 --speed 19"));
    ASSERT_FALSE(a.empty());
    const QJsonObject done = a.back();
    EXPECT_EQ(done["event"], "done");
    EXPECT_EQ(done["ok"], true);
    EXPECT_EQ(done["command"], "jog");
    EXPECT_EQ(done["position"].toObject()["1"].toDouble(), 0.05);
    EXPECT_EQ(done["unit"], "mm");
    std::set<QString> events;
    for (const auto& o : a) events.insert(o["event"].toString());
    EXPECT_EQ(events, (std::set<QString>{"frame", "reply", "message", "done"}));
    for (const auto& o : a)
        if (o["event"] == "reply" && o["line"].toString().startsWith("#01 G"))
            EXPECT_EQ(o["line"], "#01 G 00 00 00 00 00 ");
    for (const auto& o : a)
        if (o["event"] == "message")
            EXPECT_FALSE(o["text"].toString().isEmpty());

    a = objects(s.ask("position 1"));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["position"].toObject()["1"].toDouble(), 0.05);

    a = objects(s.ask("frobnicate"));
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0]["ok"], false);
    EXPECT_EQ(a[0]["command"], "frobnicate");
    EXPECT_EQ(a[0]["error"], "unknown command 'frobnicate'");
    s.p.closeWriteChannel();
    EXPECT_EQ(s.finish(), 1) << "frobnicate was answered with an error";

    // One-shot: the same lines, and one "done" with what the command found.
    struct OneShot {
        std::vector<std::string> args;
        int code;
        std::function<void(const QJsonObject&)> check;
    };
    const OneShot calls[] = {
        {{"info", "1"}, 0,
         [](const QJsonObject& d) {
             EXPECT_EQ(d["model"], "KVT-7310,Ver01");
             EXPECT_EQ(d["microsteps"], 20);
             EXPECT_EQ(d["start-speed"], 10);
         }},
        {{"scan"}, 0,
         [](const QJsonObject& d) { EXPECT_EQ(d["addresses"], QJsonArray({1, 2, 3, 4, 5})); }},
        {{"aperture", "5"}, 0, [](const QJsonObject& d) { EXPECT_EQ(d["diameter"], 25.0); }},
        {{"info", "9"}, 1,
         [](const QJsonObject& d) { EXPECT_EQ(d["error"].toString().toStdString(), text(TxtNoResponse)); }},
        {{"ports"}, 0, [](const QJsonObject& d) { EXPECT_EQ(d["ports"].toArray().last(), "sim"); }},
    };
    for (const OneShot& c : calls) {
        std::vector<std::string> args = {"--json", "--profile", profile};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto o = test::stagectl(args);
        EXPECT_EQ(o.code, c.code) << joined(args) << o.err;
        const auto objs = objects(o.lines);
        ASSERT_FALSE(objs.empty()) << joined(args);
        EXPECT_EQ(objs.back()["event"], "done");
        EXPECT_EQ(objs.back()["ok"], c.code == 0);
        EXPECT_EQ(objs.back()["command"].toString().toStdString(), c.args[0]);
        c.check(objs.back());
    }
}

}  // namespace
}  // namespace kvt
