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

#include "app/ini_profile.h"
#include "app/language.h"
#include "app/ms_comm.h"
#include "app/qt_clock.h"
#include "app/sim_bus_port.h"
#include "cli/commands.h"
#include "cli/console_view.h"
#include "cli/options.h"
#include "plot/plot_file.h"
#include "program/program_file.h"
#include "program/run_estimate.h"

namespace {

// The first Ctrl-C asks a run or jog to stop after what is on the line; the
// second (or the first, when nothing runs) ends at once.
volatile sig_atomic_t g_interrupts = 0;
volatile sig_atomic_t g_interrupted = 0;
int g_wakePipe[2] = {-1, -1};

void onInterrupt(int)
{
    if (g_interrupts < 2) ++g_interrupts;
    if (g_interrupts >= 2) g_interrupted = 1;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_wakePipe[1], &b, 1);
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

// How long a program file runs, without a port: the panel's own estimate.
int estimate(const kvt::cli::Options& o)
{
    using namespace kvt;
    ProgramFileContent content;
    if (const auto why = readProgramFile(o.file, content)) {
        std::cerr << "stagectl: " << fill(kProgramLoadFailed, o.file, *why) << '\n';
        return 1;
    }
    if (content.steps.empty()) {
        std::cerr << "stagectl: " << fill(kProgramFileEmpty, o.file) << '\n';
        return 1;
    }
    const long cycles = o.cycles ? std::stol(*o.cycles) : 1;
    if (cycles < 1 || cycles > 10000) {
        std::cerr << "stagectl: --cycles takes 1..10000\n";
        return 2;
    }
    const std::size_t n = static_cast<std::size_t>(groupSize(o.mode));
    if (content.steps.size() % n != 0) {
        std::cerr << "stagectl: " << content.steps.size() << " steps do not make whole groups of "
                  << n << '\n';
        return 1;
    }
    const RunEstimate e = estimateRun(content.steps, o.mode, static_cast<std::size_t>(cycles));
    const std::int64_t ms = (e.totalUs + 500) / 1000;
    char duration[64];
    std::snprintf(duration, sizeof duration, "%lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    std::cout << "steps: " << content.steps.size() << " x " << cycles << " cycles\n";
    std::cout << "duration: " << duration << '\n';
    for (const auto& [address, travel] : e.netTravel) {
        char line[64];
        std::snprintf(line, sizeof line, "travel @%X: %+.6f\n", address & 0x0F, travel);
        std::cout << line;
    }
    return 0;
}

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

    if (o.command == cli::Command::Estimate) return estimate(o);

    CMSComm comm;
    if (o.command == cli::Command::Ports) {
        for (const std::string& name : comm.portNames()) std::cout << name << '\n';
        std::cout << "sim\n";
        return 0;
    }

    const bool simulated = o.port == "sim";
    if (!simulated) comm.addExtraNames({o.port});
    BusPort busPort(comm, o.bus);
    GatePort gate(busPort);
    QtClock clock;
    IniProfile profile(o.profilePath.empty() ? IniProfile::defaultPath()
                                             : QString::fromStdString(o.profilePath));
    if (profile.problem()) std::cerr << "stagectl: " << *profile.problem() << '\n';
    auto muted = [] { return g_interrupted != 0; };
    cli::ConsoleView view(std::cout, o.yes), paramView(std::cout, o.yes),
        pulseView(std::cout, o.yes), customView(std::cout, o.yes);
    for (cli::ConsoleView* v : {&view, &paramView, &pulseView, &customView}) v->muted = muted;

    StageCtrl core(gate, clock, view, profile);
    core.paramDialog.setView(&paramView);
    core.pulseDialog.setView(&pulseView);
    core.customStage.setView(&customView);
    busPort.onBytes = [&](const std::uint8_t* d, std::size_t n) { core.onReceive(d, n); };
    busPort.onLost = [&](const std::string& text) { core.onPortLost(text); };
    if (o.verbose) comm.onNote = [](const std::string& text) { std::cout << "port: " << text << '\n'; };
    comm.onUnsent = [](const std::string& text) { std::cerr << "stagectl: " << text << '\n'; };
    clock.onTimer = [&](int id) { core.onTimer(id); };

    bool stopAsked = false;
    QSocketNotifier wake(g_wakePipe[0], QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, [&] {
        char b[16];
        while (::read(g_wakePipe[0], b, sizeof b) > 0) {
        }
        if (g_interrupted || stopAsked) return;
        stopAsked = true;
        if (!core.engine.running()) {
            g_interrupted = 1;
            return;
        }
        std::cerr << "stagectl: stopping after the current move (Ctrl-C again ends at once)\n";
        core.onCommand(StopButton);
    });

    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] { timedOut = true; });
    if (o.timeoutS) limit.start(static_cast<int>(*o.timeoutS * 1000));

    cli::Session session{core,
                         view,
                         paramView,
                         pulseView,
                         customView,
                         [&](const std::function<bool()>& done) {
                             while (!done()) {
                                 if (g_interrupted || timedOut) return false;
                                 // A stopped run says so and ends: nothing else comes.
                                 if (stopAsked && !core.engine.running()) return false;
                                 QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                             }
                             return true;
                         },
                         simulated ? std::string(kSimulatedBusName) : o.port,
                         std::cout,
                         std::cerr};

    core.onInit();
    cli::Commands commands(session, o);
    int status = commands.run();
    core.onDestroy();
    // The command's outcome stays the exit status; the lost settings are said.
    if (const auto failed = profile.sync()) std::cerr << "stagectl: " << *failed << '\n';

    if (g_interrupted || stopAsked) return 130;
    if (timedOut && status != 0) {
        std::cerr << "stagectl: gave up after " << *o.timeoutS << " s\n";
        return 1;
    }
    return status;
}
