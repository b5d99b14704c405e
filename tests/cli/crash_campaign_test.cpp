// The crash campaign: `stagectl serve` and a one-shot `stagectl run` killed
// with SIGKILL at random moments of a run on stagesim, which keeps where each
// controller really is (--positions). After each kill the next stagectl must
// find every address either restored at exactly the simulator's position, or
// unknown with a range that holds it; never known, never restored elsewhere.
// The seed is printed with every failure; KVT_CRASH_SEED=N runs that seed.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "base/timing.h"
#include "program/program_file.h"
#include "serve_client.h"
#include "stagectl_process.h"

namespace kvt::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kAddresses = 3;
constexpr int kTrials = 25;  // for each front end
// KVT-ASeries at 20 microsteps: a resolution of 0.001 mm, a count is half of it.
constexpr double kMmPerCount = 0.0005;
// Moves of 200..2000 counts then take some 10 to 170 ms.
constexpr double kTimeScale = 0.1;
// Measured on the simulator: a move's frames and replies, a group's with its
// 10 ms pause; a one-shot stagectl's start-up and connect before its first
// frame, and a served run's first exchange.
constexpr double kMoveExchangeMs = 5;
constexpr double kGroupExchangeMs = 15;
constexpr double kOneShotStartMs = 150;
constexpr double kServedStartMs = 10;

enum class FrontEnd { OneShot, Served };

std::uint32_t campaignSeed()
{
    if (const char* s = std::getenv("KVT_CRASH_SEED"))
        return static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    return std::random_device{}();
}

// A random program over @1..@3: a sequential one with dwells, or a
// synchronized one of whole groups; mixed directions and speeds, one or two
// cycles. Each step's travel is exactly its counts, so the position the panel
// adds up is where the controller is.
struct Plan {
    std::vector<ProgramStep> steps;
    bool synchronized = false;
    int cycles = 1;
    // How long the run lasts, roughly: the moves at the simulator's pace, the
    // dwells, and each move's exchange on the line.
    double expectedMs = 0;

    std::string describe() const
    {
        std::ostringstream o;
        o << (synchronized ? "sync3" : "sequential") << ", " << cycles << " cycle(s):";
        for (const ProgramStep& s : steps)
            o << " @" << int(s.address) << (s.direction ? " -" : " +") << s.pulseValue() << " at "
              << int(s.speedIndex) << (s.delayMs ? " dwell " + std::to_string(s.delayMs) : "")
              << ";";
        return o.str();
    }
};

Plan randomPlan(std::mt19937& rng, bool synchronized)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Plan p;
    p.synchronized = synchronized;
    p.cycles = pick(1, 2);
    const int count = synchronized ? kAddresses * pick(2, 3) : pick(4, 7);
    double groupMs = 0;
    for (int i = 0; i < count; ++i) {
        ProgramStep s;
        s.address =
            static_cast<std::uint8_t>(synchronized ? 1 + i % kAddresses : pick(1, kAddresses));
        s.direction = static_cast<std::uint8_t>(pick(0, 1));
        s.speedIndex = static_cast<std::uint8_t>(pick(8, 19));
        const int counts = pick(200, 2000);
        s.setPulseValue(static_cast<std::uint32_t>(counts));
        s.signedTravel = (s.direction ? -counts : counts) * kMmPerCount;
        s.delayMs = synchronized || pick(0, 1) ? 0 : pick(20, 80);
        p.steps.push_back(s);
        const double ms = 1000.0 * counts / SpeedTable::rate(s.speedIndex) * kTimeScale;
        if (synchronized) {
            groupMs = std::max(groupMs, ms);
            if (i % kAddresses == kAddresses - 1)
                p.expectedMs += groupMs + kGroupExchangeMs, groupMs = 0;
        } else {
            p.expectedMs += ms + s.delayMs + kMoveExchangeMs;
        }
    }
    p.expectedMs *= p.cycles;
    return p;
}

// The file, or its end when long: the newest records tell.
std::string fileText(const std::string& path, std::size_t most = 8000)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return "(no file)";
    const std::string t = f.readAll().toStdString();
    return t.size() > most ? "(...)" + t.substr(t.size() - most) : t;
}

// What the next stagectl says of one address.
struct Found {
    double position = NAN;
    double known = NAN;  // 1 known, 0.5 restored, 0 unknown
    std::optional<double> lo, hi;
    bool operator==(const Found& o) const
    {
        return position == o.position && known == o.known && lo == o.lo && hi == o.hi;
    }
};

std::ostream& operator<<(std::ostream& out, const Found& f)
{
    out << f.position << " trust " << f.known;
    if (f.lo && f.hi) out << " between " << *f.lo << " and " << *f.hi;
    return out;
}

struct Tally {
    int beforeFirstMove = 0, during = 0, afterEnd = 0;
    int restored = 0, unknownInRange = 0;
};

// One trial: a fresh profile and simulator, positions made known, a run
// killed after `delay`, then what the next stagectl finds.
class Trial {
public:
    Trial(FrontEnd fe, std::uint32_t seed, int index) : fe_(fe)
    {
        std::seed_seq seq{seed, static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(fe)};
        rng_.seed(seq);
        ::mkdir(path("run").c_str(), 0700);
        env_.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(path("run")));
        plan_ = randomPlan(rng_, index % 2 == 1);
        std::ostringstream o;
        o << (fe == FrontEnd::Served ? "serve" : "one-shot run") << " trial " << index << " (seed "
          << seed << "): " << plan_.describe();
        name_ = o.str();
    }

    void run(Tally& tally)
    {
        ASSERT_TRUE(
            sim_.start({QStringLiteral("-v"), QStringLiteral("--controllers"),
                        QStringLiteral("1:7310,2:7310,3:7310"), QStringLiteral("--time-scale"),
                        QString::number(kTimeScale), QStringLiteral("--positions"),
                        QString::fromStdString(path("positions"))}))
            << name_;
        const std::string program = path(plan_.synchronized ? "plan.sc3" : "plan.sc1");
        ASSERT_FALSE(writeProgramFile(program, plan_.steps)) << name_;
        // Every address known at 0 where the simulator's count is 0.
        const Outcome setup =
            call({"session"}, "stage 1 0\nstage 2 0\nstage 3 0\nzero 1\nzero 2\nzero 3\nquit\n");
        ASSERT_EQ(setup.code, 0) << name_ << "\n" << joined(setup.lines) << setup.err;

        const std::vector<std::string> runArgs = {"run", program, "--cycles",
                                                  std::to_string(plan_.cycles)};
        // Kills anywhere from the start to a little past the expected end; a
        // tenth at once, before anything can have gone out.
        auto pick = [&](double lo, double hi) {
            return std::uniform_real_distribution<double>(lo, hi)(rng_);
        };
        const double kindOf = pick(0, 1);
        auto killAfter = [&](double startMs, double soonMs) {
            return kindOf < 0.1 ? pick(0, soonMs) : pick(0, 1.15 * (startMs + plan_.expectedMs));
        };
        bool ended = false;
        std::string endedWith;  // how a run that ended before the kill ended
        if (fe_ == FrontEnd::OneShot) {
            QProcess p;
            p.setProcessEnvironment(env_);
            const auto start = Clock::now();
            p.start(QStringLiteral(STAGECTL_PATH), qargs(args(runArgs)));
            ASSERT_TRUE(p.waitForStarted(5000)) << name_;
            delayMs_ = killAfter(kOneShotStartMs, 10);
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds(std::llround(delayMs_ * 1000)));
            ended = p.state() == QProcess::NotRunning || p.waitForFinished(0);
            if (ended) endedWith = "exit " + std::to_string(p.exitCode());
            if (!ended) p.kill();  // SIGKILL
            p.waitForFinished(5000);
        } else {
            QProcess serve;
            serve.setProcessEnvironment(env_);
            serve.start(QStringLiteral(STAGECTL_PATH), qargs(args({"serve"})));
            const std::string socket = servedSocket(serve);
            ASSERT_FALSE(socket.empty()) << name_;
            auto client = LineClient::local(socket);
            ASSERT_TRUE(client) << name_;
            const auto start = Clock::now();
            std::string line;
            for (const auto& a : runArgs) line += (line.empty() ? "" : " ") + a;
            ASSERT_TRUE(client->send(line + "\n")) << name_;
            delayMs_ = killAfter(kServedStartMs, 3);
            std::this_thread::sleep_until(start +
                                          std::chrono::microseconds(std::llround(delayMs_ * 1000)));
            ASSERT_EQ(serve.state(), QProcess::Running)
                << name_ << "\n"
                << serve.readAllStandardError().toStdString();
            serve.kill();  // SIGKILL
            serve.waitForFinished(5000);
            // What the server wrote before it died is still there to read.
            while (auto l = client->line(100))
                if (l->rfind("ok", 0) == 0 || l->rfind("error", 0) == 0)
                    ended = true, endedWith = *l;
        }

        ASSERT_TRUE(waitUntilIdle()) << name_ << "\n" << fileText(path("positions"));
        const std::string simText = fileText(path("positions"));
        const std::map<int, long long> counts = parseCounts(simText);
        // As the killed process left it: the next stagectl compacts it.
        const std::string journal = fileText(path("p.ini.journal"));
        const Outcome status = call({"--json", "status"});
        // One address also through `position`, which must say the same.
        const int asked = 1 + static_cast<int>(rng_() % kAddresses);
        const Outcome position = call({"--json", "position", std::to_string(asked)});
        sim_.proc.terminate();
        sim_.proc.waitForFinished(5000);
        const std::vector<std::string> frames = splitLines(sim_.proc.readAllStandardError());
        // A frame of the killed process read only after the comparison would
        // make it compare against a stale position.
        ASSERT_EQ(fileText(path("positions")), simText) << name_ << ": the simulator moved late";
        const int starts =
            static_cast<int>(std::count_if(frames.begin(), frames.end(), [](const std::string& f) {
                return f.rfind("frame ", 0) == 0 && f.size() > 19 && f.substr(18, 2) == "47";
            }));
        (ended ? tally.afterEnd : starts == 0 ? tally.beforeFirstMove : tally.during)++;

        std::ostringstream report;
        report << name_ << "\nkilled after " << delayMs_ << " ms"
               << (ended ? " (the run had ended: " + endedWith + ")" : "") << "\nsimulator:\n"
               << simText << "status: " << joined(status.lines) << status.err << "position "
               << asked << ": " << joined(position.lines) << position.err << "journal:\n"
               << journal << "\nframes:\n"
               << joined(frames);
        // A run refused or failed would make the campaign say nothing.
        if (ended) {
            EXPECT_TRUE(endedWith == "exit 0" || endedWith.rfind("ok", 0) == 0) << report.str();
        }
        ASSERT_EQ(status.code, 0) << report.str();
        const std::map<int, Found> found = parseStatus(status.lines);
        ASSERT_EQ(position.code, 0) << report.str();
        EXPECT_EQ(parsePosition(position.lines, asked),
                  found.count(asked) ? found.at(asked) : Found())
            << "position and status differ\n"
            << report.str();
        for (int a = 1; a <= kAddresses; ++a) {
            ASSERT_TRUE(counts.count(a)) << report.str();
            const double sim = static_cast<double>(counts.at(a)) * kMmPerCount;
            const auto it = found.find(a);
            ASSERT_TRUE(it != found.end()) << "@" << a << " missing\n" << report.str();
            const Found& f = it->second;
            if (f.known == 0.5) {
                // Restored: exactly where the controller is, to the printed precision.
                EXPECT_NEAR(f.position, sim, 1e-9) << "@" << a << " restored elsewhere\n"
                                                   << report.str();
                ++tally.restored;
            } else if (f.known == 0) {
                ASSERT_TRUE(f.lo && f.hi) << "@" << a << " unknown without a range\n"
                                          << report.str();
                EXPECT_LE(*f.lo - 1e-9, sim) << "@" << a << " below its range\n" << report.str();
                EXPECT_GE(*f.hi + 1e-9, sim) << "@" << a << " above its range\n" << report.str();
                ++tally.unknownInRange;
            } else {
                ADD_FAILURE() << "@" << a << " comes back with trust " << f.known << "\n"
                              << report.str();
            }
        }
    }

private:
    std::string path(const std::string& name) const
    {
        return dir_.filePath(QString::fromStdString(name)).toStdString();
    }
    std::vector<std::string> args(std::vector<std::string> more) const
    {
        std::vector<std::string> a = {"--port", sim_.path, "--profile", path("p.ini")};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
    Outcome call(const std::vector<std::string>& more, const std::string& input = "")
    {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(QStringLiteral(STAGECTL_PATH), qargs(args(more)));
        EXPECT_TRUE(p.waitForStarted(5000));
        p.write(input.c_str());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(30000)) << "stagectl did not end";
        Outcome o;
        o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        o.lines = splitLines(p.readAllStandardOutput());
        o.err = p.readAllStandardError().toStdString();
        return o;
    }
    // The local socket `stagectl serve` names on its standard error.
    static std::string servedSocket(QProcess& serve)
    {
        std::string err;
        QElapsedTimer t;
        t.start();
        while (err.find('\n') == std::string::npos && t.elapsed() < 10000 &&
               serve.state() != QProcess::NotRunning) {
            serve.waitForReadyRead(50);
            err += serve.readAllStandardError().toStdString();
        }
        const auto on = err.find(" on ");
        return on == std::string::npos ? std::string()
                                       : err.substr(on + 4, err.find_first_of(",\n", on) - on - 4);
    }
    static std::map<int, long long> parseCounts(const std::string& text)
    {
        std::map<int, long long> counts;
        std::istringstream in(text);
        int a;
        long long c;
        std::string state;
        while (in >> a >> c >> state) counts[a] = c;
        return counts;
    }
    // A frame may still be on its way to the simulator when the killer
    // struck; then every controller's move runs out.
    bool waitUntilIdle()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        for (int i = 0; i < 2000; ++i) {
            const std::string t = fileText(path("positions"));
            if (t.find("moving") == std::string::npos && t.find("idle") != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static Found parsePosition(const std::vector<std::string>& lines, int address)
    {
        const QString k = QString::number(address);
        static const std::map<QString, double> trust = {{QStringLiteral("known"), 1},
                                                        {QStringLiteral("restored"), 0.5},
                                                        {QStringLiteral("unknown"), 0}};
        Found f;
        for (const std::string& l : lines) {
            const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(l)).object();
            if (o.value(QStringLiteral("command")).toString() != QStringLiteral("position"))
                continue;
            f.position = o.value(QStringLiteral("position")).toObject().value(k).toDouble(NAN);
            const auto t = trust.find(o.value(QStringLiteral("trust")).toString());
            f.known = t == trust.end() ? NAN : t->second;
            const QJsonObject lo = o.value(QStringLiteral("range-min")).toObject();
            const QJsonObject hi = o.value(QStringLiteral("range-max")).toObject();
            if (lo.contains(k)) f.lo = lo.value(k).toDouble();
            if (hi.contains(k)) f.hi = hi.value(k).toDouble();
        }
        return f;
    }
    static std::map<int, Found> parseStatus(const std::vector<std::string>& lines)
    {
        std::map<int, Found> found;
        for (const std::string& l : lines) {
            const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(l)).object();
            if (o.value(QStringLiteral("command")).toString() != QStringLiteral("status")) continue;
            const QJsonObject pos = o.value(QStringLiteral("position")).toObject();
            const QJsonObject known = o.value(QStringLiteral("known")).toObject();
            const QJsonObject lo = o.value(QStringLiteral("range-min")).toObject();
            const QJsonObject hi = o.value(QStringLiteral("range-max")).toObject();
            for (const QString& k : pos.keys()) {
                Found& f = found[k.toInt()];
                f.position = pos.value(k).toDouble();
                f.known = known.contains(k) ? known.value(k).toDouble() : NAN;
                if (lo.contains(k)) f.lo = lo.value(k).toDouble();
                if (hi.contains(k)) f.hi = hi.value(k).toDouble();
            }
        }
        return found;
    }

    FrontEnd fe_;
    std::mt19937 rng_;
    QTemporaryDir dir_;
    QProcessEnvironment env_ = QProcessEnvironment::systemEnvironment();
    Stagesim sim_;
    Plan plan_;
    std::string name_;
    double delayMs_ = 0;
};

void campaign(FrontEnd fe)
{
    const std::uint32_t seed = campaignSeed();
    SCOPED_TRACE("KVT_CRASH_SEED=" + std::to_string(seed));
    QElapsedTimer took;
    took.start();
    Tally tally;
    for (int i = 0; i < kTrials; ++i) {
        Trial t(fe, seed, i);
        t.run(tally);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(tally.during, 0) << "no kill came while the run went on";
    std::cout << (fe == FrontEnd::Served ? "serve" : "one-shot run") << " killed " << kTrials
              << " times in " << took.elapsed() << " ms (seed " << seed
              << "): " << tally.beforeFirstMove << " before the first move, " << tally.during
              << " during the run, " << tally.afterEnd << " after its end; addresses restored "
              << tally.restored << ", unknown within their range " << tally.unknownInRange << "\n";
}

TEST(CrashCampaign, OneShotRunKilledAnywhere)
{
    campaign(FrontEnd::OneShot);
}

TEST(CrashCampaign, ServedRunKilledAnywhere)
{
    campaign(FrontEnd::Served);
}

}  // namespace
}  // namespace kvt::test
