// stagectl: drives the panel's core from the command line for scripts. Each
// command performs the operator's actions on the same core the window uses;
// the event loop runs until the panel reports the outcome.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "qtio/ini_profile.h"
#include "qtio/journal_beside.h"
#include "qtio/language.h"
#include "qtio/ms_comm.h"
#include "qtio/qt_clock.h"
#include "qtio/sim_bus_port.h"
#include "serving/commands.h"
#include "serving/console_view.h"
#include "serving/options.h"
#include "serving/output.h"
#include "serving/pattern_command.h"
#include "cli/progress_line.h"
#include "cli/serving.h"
#include "cli/session.h"
#include "panel/panel_status.h"
#include "plot/plot_file.h"

namespace {

// The first Ctrl-C asks a run or jog to stop after what is on the line; the
// second (or the first, when nothing runs) ends at once.
volatile sig_atomic_t g_interrupts = 0;
volatile sig_atomic_t g_interrupted = 0;
// Standard output's reader went away: as the first Ctrl-C, without a signal.
volatile sig_atomic_t g_outputGone = 0;
int g_wakePipe[2] = {-1, -1};

void wake()
{
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wakePipe[1], &b, 1);
}

void onInterrupt(int)
{
    if (g_interrupts < 2) g_interrupts = g_interrupts + 1;
    if (g_interrupts >= 2) g_interrupted = 1;
    wake();
}

// SIGTERM ends a service the ordinary way: as Ctrl-C, but a clean exit.
volatile sig_atomic_t g_terminated = 0;

void onTerminate(int sig)
{
    g_terminated = 1;
    onInterrupt(sig);
}

void onOutputGone()
{
    g_outputGone = 1;
    // A Ctrl-C after it is the second.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigprocmask(SIG_BLOCK, &block, &old);
    if (g_interrupts == 0) g_interrupts = 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    wake();
}

// The port behind the core: once Ctrl-C came, no further frame leaves.
class GatePort : public kvt::SerialPort {
public:
    explicit GatePort(kvt::SerialPort& inner) : inner_(inner) {}
    std::vector<std::string> portNames() override { return inner_.portNames(); }
    void open(const std::string& name, const kvt::LineSettings& s) override
    {
        inner_.open(name, s);
    }
    void close() override { inner_.close(); }
    bool isOpen() const override { return inner_.isOpen(); }
    void discardInput() override { inner_.discardInput(); }
    void write(const std::vector<std::uint8_t>& bytes) override
    {
        if (g_interrupted) throw kvt::SerialError("interrupted");
        inner_.write(bytes);
    }

private:
    kvt::SerialPort& inner_;
};

int usage(const std::string& why)
{
    std::cerr << "stagectl: " << why << '\n' << kvt::cli::kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace kvt;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::cout << cli::kUsage;
            return 0;
        }
    const cli::ParseResult parsed = cli::parseOptions(args);
    if (!parsed.options) {
        if (parsed.exitCode == 2) return usage(parsed.error);
        std::cerr << "stagectl: " << parsed.error << '\n';
        return parsed.exitCode;
    }
    const cli::Options& o = *parsed.options;

    // Ctrl-C wakes the event loop through a pipe; the flag stops every write.
    if (::pipe(g_wakePipe) == 0) {
        ::fcntl(g_wakePipe[0], F_SETFL, O_NONBLOCK);
        ::fcntl(g_wakePipe[1], F_SETFL, O_NONBLOCK);
    }
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    // A service or a session is ended with SIGTERM: as Ctrl-C, so that what
    // runs stops, every line is answered and the profile is kept.
    if (o.command == cli::Command::Serve || o.command == cli::Command::Session) {
        struct sigaction term = sa;
        term.sa_handler = onTerminate;
        sigaction(SIGTERM, &term, nullptr);
    }

    if (o.command == cli::Command::Plot) {
        const long cycles = o.cycles ? std::stol(*o.cycles) : 1;
        if (cycles < 1 || cycles > 10000) return usage("--cycles takes 1..10000");
        return plotFile(argc, argv,
                        {o.file, o.mode, cycles, o.out, QSize(o.width, o.height), o.profilePath,
                         o.language},
                        std::cerr);
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("StageCtrl"));
    // Scripts read the output: only --lang changes it, never the window's choice.
    useLanguage(languageFromName(o.language).value_or(Language::Chinese));

    cli::Output out(std::cout, o.json);
    out.muted = [] { return g_interrupted != 0; };
    out.closed = onOutputGone;
    const std::string command = cli::commandName(o.command);

    // What the profile keeps of each address, for the commands that open no port.
    auto profileRecords = [&o] {
        IniProfile profile(o.profilePath.empty() ? IniProfile::defaultPath()
                                                 : QString::fromStdString(o.profilePath));
        if (profile.problem()) std::cerr << "stagectl: " << *profile.problem() << '\n';
        AddressRecords records;
        records.load(profile);
        return records;
    };

    if (o.command == cli::Command::Estimate) {
        // Each address's moves as fast as the panel found them on the line.
        const AddressRecords records = profileRecords();
        std::string why;
        const int status = cli::estimateProgram(o, records.timeFactors(), out, why);
        if (status != 0) std::cerr << "stagectl: " << why << '\n';
        out.done(command, status == 0, why);
        return status;
    }

    if (o.command == cli::Command::Pattern) {
        // The stages' resolutions as the profile has them; no port.
        const AddressRecords records = profileRecords();
        std::string why;
        // Without --speed, the speed list's choice at start.
        const int status = cli::writePattern(o, records, 19, out, why);
        if (status != 0) std::cerr << "stagectl: " << why << '\n';
        out.done(command, status == 0, why);
        return status;
    }

    CMSComm comm;
    auto portNames = [&comm] {
        std::vector<std::string> names = comm.portNames();
        names.push_back("sim");
        return names;
    };
    if (o.command == cli::Command::Ports) {
        cli::listPorts(portNames(), out);
        out.done(command, true, "");
        return 0;
    }

    // A panel that holds the port serves it: go through it rather than fail.
    if (o.command != cli::Command::Serve)
        if (const auto status = cli::attachIfServed(o, args, g_wakePipe[0], g_interrupts)) return *status;

    const bool simulated = o.port == "sim";
    if (!simulated) comm.addExtraNames({o.port});
    BusPort busPort(comm, o.bus);
    GatePort gate(busPort);
    QtClock clock;
    IniProfile profile(o.profilePath.empty() ? IniProfile::defaultPath()
                                             : QString::fromStdString(o.profilePath));
    if (profile.problem()) std::cerr << "stagectl: " << *profile.problem() << '\n';
    cli::ConsoleView view(out, o.yes), paramView(out, o.yes), pulseView(out, o.yes),
        customView(out, o.yes);

    StageCtrl core(gate, clock, view, profile);
    core.paramDialog.setView(&paramView);
    core.pulseDialog.setView(&pulseView);
    core.customStage.setView(&customView);
    busPort.onBytes = [&](const std::uint8_t* d, std::size_t n) { core.onReceive(d, n); };
    busPort.onLost = [&](PortLoss how) { core.onPortLost(how); };
    if (o.verbose) comm.onNote = [&out](const std::string& text) { out.note(text); };
    comm.onUnsent = [](const std::string& text) { std::cerr << "stagectl: " << text << '\n'; };
    clock.onTimer = [&](int id) { core.onTimer(id); };

    const bool inSession = o.command == cli::Command::Session;
    // A server ends through endServing: its clients' commands are answered first.
    const bool serving = o.command == cli::Command::Serve;
    std::function<void(const std::string&)> endServing;
    cli::Session* session = nullptr;
    // A reader that went away stops what runs, as Ctrl-C does, and the profile
    // is saved: no signal kills us first.
    ::signal(SIGPIPE, SIG_IGN);

    // A one-shot call on a terminal shows the run's progress on one line of
    // standard error, which steps aside for every line of output. Scripts
    // (a session, --json) read their answers alone.
    cli::ProgressLine progress(std::cerr, cli::standardErrorIsTerminal() && !inSession && !o.json &&
                                               o.command != cli::Command::Serve);
    cli::LineStartHook coutHook(std::cout.rdbuf(), [&] { progress.clear(); });
    std::streambuf* plainCout = std::cout.rdbuf(&coutHook);
    struct RestoreCout {
        std::streambuf* b;
        ~RestoreCout() { std::cout.rdbuf(b); }
    } restoreCout{plainCout};
    // Only while a progress line is shown: the status it reads estimates the
    // whole loaded program, and a server or a session would wake for nothing.
    QTimer progressTick;
    QObject::connect(&progressTick, &QTimer::timeout, [&] { progress.update(panelStatus(core)); });
    if (progress.enabled()) progressTick.start(200);

    bool stopAsked = false;
    // One-shot: the limit holds for the whole call; a session: for each command.
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] { timedOut = true; });
    if (o.timeoutS && !inSession) limit.start(static_cast<int>(*o.timeoutS * 1000));

    auto waitUntil = [&](const std::function<bool()>& done) {
        while (!done()) {
            if (g_interrupted || timedOut) return false;
            // A stopped run says so and ends: nothing else comes.
            if (!inSession && !serving && stopAsked && !core.engine.running()) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    };
    cli::Frontend front{core,
                        view,
                        paramView,
                        pulseView,
                        customView,
                        waitUntil,
                        [&]() -> std::string {
                            if (g_interrupted) return "interrupted";
                            if (timedOut) {
                                std::ostringstream s;
                                s << "gave up after " << *o.timeoutS << " s";
                                return s.str();
                            }
                            return "";
                        },
                        simulated ? std::string(kSimulatedBusName) : o.port,
                        o.verbose,
                        portNames,
                        out,
                        std::cerr};

    const auto journal = attachJournal(core, profile);
    core.onInit();
    // Said once this call holds the line: a call refused the port is told that alone.
    if (const std::string note = core.journal.startNote(); !note.empty())
        front.portOpened = [note] { std::cerr << "stagectl: " << note << '\n'; };
    cli::Commands commands(front);
    // A log that cannot be written is said; the command still runs.
    if (!o.logCsv.empty()) {
        std::string why;
        if (!core.positionLog.start(o.logCsv, why)) std::cerr << "stagectl: " << why << '\n';
    }

    QSocketNotifier wake(g_wakePipe[0], QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, [&] {
        char b[16];
        while (::read(g_wakePipe[0], b, sizeof b) > 0) {
        }
        if (g_interrupted || stopAsked) return;
        stopAsked = true;
        if (endServing) {
            endServing(g_terminated ? "SIGTERM" : "Ctrl-C");
            if (const auto w = core.engine.stopWait())
                std::cerr << "stagectl: " << kvt::stoppingText(*w) << " (Ctrl-C again ends at once)\n";
            return;
        }
        if (!commands.stoppable()) {
            // A session ends after the command going on, as at end of input.
            if (session)
                session->onInterrupt();
            else
                g_interrupted = 1;
            return;
        }
        if (session)
            session->onInterrupt();
        else
            commands.stop();
        // What the stop waits for, as the window's status line says it.
        if (const auto w = core.engine.stopWait()) {
            progress.clear();
            std::cerr << "stagectl: " << (g_outputGone ? "standard output was closed; " : "")
                      << kvt::stoppingText(*w) << " (Ctrl-C " << (g_outputGone ? "ends" : "again ends")
                      << " at once)\n";
        }
    });

    int status = 0;
    if (o.command == cli::Command::Serve) {
        progress.clear();
        status = cli::serveLine(commands, front, o, endServing);
    } else if (inSession) {
        front.failuresOnStderr = false;
        out.statusLines = true;
        cli::Session s(commands, out, o, waitUntil);
        s.commandStarts = [&] {
            timedOut = false;
            if (o.timeoutS) limit.start(static_cast<int>(*o.timeoutS * 1000));
        };
        // The limit of one command is no limit of the wait for the next.
        s.commandEnds = [&] {
            limit.stop();
            timedOut = false;
        };
        session = &s;
        s.readFrom(STDIN_FILENO);
        s.run();
        session = nullptr;
        status = s.anyFailed() ? 1 : 0;
    } else {
        status = commands.run(o);
        // The second Ctrl-C cut it short: said so, whatever else was said.
        if (g_interrupted)
            out.done(command, false, "interrupted");
        else
            out.done(command, status == 0, commands.failure());
    }
    progress.clear();
    core.onDestroy();
    // The command's outcome stays the exit status; the lost settings are said.
    if (const auto failed = profile.sync()) std::cerr << "stagectl: " << *failed << '\n';

    if (g_outputGone) return 141;
    if (g_terminated || (serving && !g_interrupted)) return status;
    if (g_interrupted || stopAsked) return 130;
    if (timedOut && status != 0) {
        std::cerr << "stagectl: gave up after " << *o.timeoutS << " s\n";
        return 1;
    }
    return status;
}
