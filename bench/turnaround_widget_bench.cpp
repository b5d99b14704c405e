// Speed on the line: the window runs programs over the serial adapter against
// stagesim on a pseudo-terminal, with paced bytes and instant moves, and
// stagesim stamps every byte that arrives and leaves. From the stamps:
//   - the turnaround: a reply's last byte to the next frame's first byte
//     (median and 99th percentile), the time the panel and the adapter add;
//   - the run's wall time (first frame's first byte to the last reply's last
//     byte) against the line time of all its bytes at 9600 baud.
// A 1000-step Sequential run and a 300-group Sync2 run. In Sync2 the panel
// waits on purpose twice per group (10 ms before the broadcast start, 10 ms
// before the next group); those are shown apart, and a second ratio counts
// them as line time. Prints figures; asserts nothing.
//
// With `estimate`: a 200-step Sequential run and a 100-group Sync2 run with
// moves in real time, their wall time against the panel's own estimate of the
// run (exits 1 when they differ by more than 2 %).
//
// With `floor` (and by default): the pseudo-terminal and stagesim alone, for
// what the panel's own share of the turnaround is.
//
//   turnaround_widget_bench [sequential|sync2|floor|estimate]
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/stage_ctrl_dlg.h"
#include "program/run_estimate.h"

using namespace kvt;

namespace {

constexpr double kByteMs = 10.0 * 1000.0 / 9600.0;

struct Event {
    char way;  // '<' toward the controllers, '>' toward the panel
    double ms;
    std::vector<int> bytes;
};

std::vector<Event> readStamps(const QString& path)
{
    std::vector<Event> events;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return events;
    while (!f.atEnd()) {
        const QList<QByteArray> parts = f.readLine().trimmed().split(' ');
        if (parts.size() < 2) continue;
        Event e{parts[0].isEmpty() ? '?' : parts[0][0], parts[1].toLongLong() / 1e6, {}};
        for (int i = 2; i < parts.size(); ++i) e.bytes.push_back(parts[i].toInt(nullptr, 16));
        events.push_back(std::move(e));
    }
    return events;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

struct Figures {
    std::map<std::string, std::vector<double>> gaps;  // by kind
    std::vector<double> all;
    double wallMs = 0, lineMs = 0, intendedMs = 0;
    std::size_t frames = 0;
    double estimateMs = 0;  // the panel's estimate of the run
};

Figures analyse(const std::vector<Event>& events, bool sync)
{
    Figures f;
    std::vector<int> lastReply;  // the last ten bytes toward the panel
    double lastOut = -1, first = -1, last = 0;
    bool replied = false;
    std::size_t bytes = 0;
    for (const Event& e : events) {
        bytes += e.bytes.size();
        if (e.way == '>') {
            for (int b : e.bytes) {
                lastReply.push_back(b);
                if (lastReply.size() > 10) lastReply.erase(lastReply.begin());
            }
            lastOut = last = e.ms;
            replied = true;
            continue;
        }
        if (first < 0) first = e.ms;
        f.frames += e.bytes.size() / 10;
        if (!replied) continue;
        replied = false;
        const double gap = e.ms - lastOut;
        const int addr = e.bytes.size() > 3 ? e.bytes[3] : -1;
        const int letter = e.bytes.size() > 4 ? e.bytes[4] : -1;
        const int replyLetter = lastReply.size() == 10 ? lastReply[4] : -1;
        std::string kind = "reply -> next frame of the chain";
        if (sync && addr == 0 && letter == 'G') {
            kind = "last arm -> broadcast start (10 ms pause)";
            f.intendedMs += 10;
        } else if (sync && (replyLetter == 'k' || replyLetter == 'm')) {
            kind = "group end -> next group (run timer, 10 ms pause)";
            f.intendedMs += 10;
        } else if (replyLetter == 'k' || replyLetter == 'm') {
            kind = "end of move -> next step";
        }
        f.gaps[kind].push_back(gap);
        f.all.push_back(gap);
    }
    f.wallMs = last - first;
    f.lineMs = static_cast<double>(bytes) * kByteMs;
    return f;
}

struct Sim {
    QProcess proc;
    std::string path;
    bool start(const QString& stamps, double timeScale)
    {
        proc.start(QStringLiteral(STAGESIM_PATH),
                   {QStringLiteral("--pace"), QStringLiteral("--time-scale"),
                    QString::number(timeScale), QStringLiteral("--stamp"), stamps});
        if (!proc.waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        while (!proc.canReadLine() && t.elapsed() < 5000) proc.waitForReadyRead(100);
        path = proc.readLine().trimmed().toStdString();
        return !path.empty();
    }
    void stop()
    {
        proc.terminate();
        if (!proc.waitForFinished(10000)) proc.kill();
    }
};

// The floor: the same stagesim on the same kind of pseudo-terminal, answered
// by a bare loop that writes the next frame the moment a reply is whole (no
// panel, no Qt event loop). What the panel adds is its figures minus these.
bool runFloor(int exchanges, Figures& out)
{
    QTemporaryDir dir;
    const QString stamps = dir.filePath(QStringLiteral("stamps.txt"));
    Sim sim;
    if (!sim.start(stamps, 0)) return false;
    int fd = -1;
    // The terminal may take a moment to appear under load.
    for (int i = 0; i < 50 && fd < 0; ++i) {
        fd = ::open(sim.path.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) QThread::msleep(20);
    }
    if (fd < 0) {
        std::perror(("floor: " + sim.path).c_str());
        sim.stop();
        return false;
    }
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    bool ok = true;
    for (int i = 0; i < exchanges && ok; ++i) {
        // Direction frames to @1 and @2 in turn: each answered at once.
        const std::uint8_t frame[10] = {0x11, 0x11, '@', static_cast<std::uint8_t>(1 + i % 2), 'D',
                                        0, static_cast<std::uint8_t>(i / 2 % 2), 0, 0, 0};
        ok = ::write(fd, frame, sizeof frame) == static_cast<ssize_t>(sizeof frame);
        int got = 0;
        while (ok && got < 10) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) ok = false;
            std::uint8_t b[16];
            const ssize_t n = ok ? ::read(fd, b, sizeof b) : -1;
            if (n <= 0) ok = false;
            got += static_cast<int>(std::max<ssize_t>(n, 0));
        }
    }
    ::close(fd);
    sim.stop();
    out = analyse(readStamps(stamps), false);
    return ok;
}

// Moves of `pulses(i)` at speed 19; directions alternate when `turn`.
bool runProgram(const char* name, RunMode mode, int steps, Figures& out, double timeScale = 0,
                std::uint32_t pulsesBase = 100, bool turn = false)
{
    QTemporaryDir dir;
    const QString stamps = dir.filePath(QStringLiteral("stamps.txt"));
    Sim sim;
    if (!sim.start(stamps, timeScale)) {
        std::fprintf(stderr, "%s: stagesim did not start\n", name);
        return false;
    }
    std::vector<std::string> boxes;
    {
        CStageCtrlDlg::Options o;
        o.profilePath = dir.filePath(QStringLiteral("StageCtrl.ini"));
        o.extraPorts = {sim.path};
        CStageCtrlDlg dlg(o);
        dlg.show();
        StageCtrl& c = dlg.core();
        c.onCommand(WidthLabel);  // the log on screen, painted as the operator sees it
        QApplication::processEvents();

        // Boxes are answered as an operator would, without a fast poll that
        // would wake the event loop all the time.
        QTimer boxes_;
        QObject::connect(&boxes_, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes.push_back(box->text().toStdString());
                box->close();
            }
        });
        boxes_.start(100);

        auto* ports = qobject_cast<QComboBox*>(dlg.view().widget(PortList));
        c.view.setSelection(PortList, ports->findText(QString::fromStdString(sim.path)));
        c.onCommand(ConnectButton);
        if (!c.link.linkOpen) {
            std::fprintf(stderr, "%s: could not connect\n", name);
            return false;
        }
        c.progState.runMode = mode;
        c.view.setText(ResolutionEdit, "0.001");
        for (int i = 0; i < steps; ++i) {
            ProgramStep s;
            s.address = static_cast<std::uint8_t>(1 + i % 2);
            s.direction = turn ? static_cast<std::uint8_t>(i / 2 % 2) : 0;
            s.speedIndex = 19;
            s.setPulseValue(pulsesBase + static_cast<std::uint32_t>(i));
            s.signedTravel = 0.1;
            c.program.append(s);
        }
        out.estimateMs = static_cast<double>(estimateRun(c.program.steps(), mode, 1).totalUs) / 1000.0;
        c.panel.totalCount = steps;
        c.onCommand(RunButton);
        QElapsedTimer t;
        t.start();
        while ((c.engine.running() || QApplication::activeModalWidget()) &&
               t.elapsed() < 15 * 60 * 1000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        if (c.program.count() != 0) {
            std::fprintf(stderr, "%s: the run did not complete\n", name);
            for (const auto& b : boxes) std::fprintf(stderr, "  box: %s\n", b.c_str());
            return false;
        }
    }
    sim.stop();
    const double estimateMs = out.estimateMs;
    out = analyse(readStamps(stamps), mode != RunMode::Sequential);
    out.estimateMs = estimateMs;
    return true;
}

void print(const char* name, const Figures& f)
{
    std::printf("%s: %zu frames\n", name, f.frames);
    std::printf("  reply's last byte -> next frame's first byte: median %.3f ms, p99 %.3f ms "
                "(%zu turnarounds)\n",
                percentile(f.all, 0.5), percentile(f.all, 0.99), f.all.size());
    for (const auto& [kind, v] : f.gaps)
        std::printf("    %-50s median %8.3f ms  p99 %8.3f ms  (%zu)\n", kind.c_str(),
                    percentile(v, 0.5), percentile(v, 0.99), v.size());
    std::printf("  wall %.0f ms, line time of its bytes %.0f ms: wall / line = %.4f\n", f.wallMs,
                f.lineMs, f.wallMs / f.lineMs);
    if (f.intendedMs > 0)
        std::printf("  with the intended pauses (%.0f ms) counted as line time: %.4f\n",
                    f.intendedMs, f.wallMs / (f.lineMs + f.intendedMs));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string only = argc > 1 ? argv[1] : "";
    int status = 0;
    Figures f;
    if (only.empty() || only == "sequential") {
        if (runProgram("sequential", RunMode::Sequential, 1000, f))
            print("Sequential, 1000 steps (@1/@2 alternating, a new count each step)", f);
        else
            status = 1;
    }
    if (only.empty() || only == "sync2") {
        if (runProgram("sync2", RunMode::Sync2, 600, f))
            print("Sync2, 300 groups (a new count for each axis in each group)", f);
        else
            status = 1;
    }
    if (only.empty() || only == "floor") {
        if (runFloor(2000, f))
            print("Floor: 2000 exchanges answered by a bare loop (no panel)", f);
        else
            status = 1;
    }
    if (only == "estimate") {
        const struct {
            const char* name;
            RunMode mode;
            int steps;
        } runs[] = {{"Sequential, 200 steps", RunMode::Sequential, 200},
                    {"Sync2, 100 groups", RunMode::Sync2, 200}};
        for (const auto& r : runs) {
            // Moves of about a quarter second in real time (6000 pulses at
            // 23697/s), directions turning: a move long against the exchanges
            // around it, as stages move in the lab.
            if (!runProgram(r.name, r.mode, r.steps, f, 1, 6000, true)) {
                status = 1;
                continue;
            }
            const double off = std::fabs(f.estimateMs - f.wallMs) / f.wallMs;
            std::printf("%s: estimated %.0f ms, measured %.0f ms, |estimate - measured| / "
                        "measured = %.4f (limit 0.02)\n",
                        r.name, f.estimateMs, f.wallMs, off);
            if (off > 0.02) status = 1;
        }
    }
    return status;
}
