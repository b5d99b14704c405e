// stagesim --positions: the file of where each controller stands, replaced
// whole at the start and the end of a move and at a power cycle, and a file
// that cannot be written refused before the line is served.
#include <signal.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

#include "stagectl_process.h"

namespace kvt::test {
namespace {

std::string fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : "(no file)";
}

// Waits until the file holds `want`; what it last held otherwise.
std::string waitForText(const QString& path, const std::function<bool(const std::string&)>& want)
{
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        text = fileText(path);
        if (want(text)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return text;
}

TEST(StagesimPositions, KeptAtEachStartAndEndOfAMoveAndAtAPowerCycle)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("positions"));
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--controllers"), QStringLiteral("1:7310,2:7310"),
                           QStringLiteral("--time-scale"), QStringLiteral("1"),
                           QStringLiteral("--positions"), file}));
    EXPECT_EQ(fileText(file), "1 0 idle\n2 0 idle\n");
    const std::vector<std::string> common = {"--port", sim.path, "--profile",
                                             dir.filePath(QStringLiteral("p.ini")).toStdString()};
    auto jog = [&](QProcess& p, std::vector<std::string> args) {
        args.insert(args.begin(), common.begin(), common.end());
        p.start(QStringLiteral(STAGECTL_PATH), qargs(args));
        ASSERT_TRUE(p.waitForStarted(5000));
    };

    // 0.5 mm back at speed 10: 1000 counts, about half a second.
    QProcess back;
    jog(back, {"jog", "1", "--stage", "0", "--travel", "0.5", "--dir", "1", "--speed", "10"});
    EXPECT_EQ(waitForText(file, [](const std::string& t) { return t != "1 0 idle\n2 0 idle\n"; }),
              "1 0 moving\n2 0 idle\n");
    ASSERT_TRUE(back.waitForFinished(10000));
    EXPECT_EQ(back.exitCode(), 0) << back.readAllStandardError().toStdString();
    EXPECT_EQ(fileText(file), "1 -1000 idle\n2 0 idle\n");

    // Power lost half way through a move of @2 stops it where it is.
    QProcess cut;
    jog(cut, {"jog", "2", "--stage", "0", "--travel", "1", "--speed", "10"});
    EXPECT_EQ(
        waitForText(file,
                    [](const std::string& t) { return t.find("2 0 moving") != std::string::npos; }),
        "1 -1000 idle\n2 0 moving\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(static_cast<pid_t>(sim.proc.processId()), SIGUSR1);
    const std::string after = waitForText(
        file, [](const std::string& t) { return t.find("2 0 moving") == std::string::npos; });
    long long counts = -1;
    char state[16] = {};
    ASSERT_EQ(std::sscanf(after.c_str(), "1 -1000 idle\n2 %lld %15s", &counts, state), 2) << after;
    EXPECT_GT(counts, 0) << after;
    EXPECT_LT(counts, 2000) << after;
    EXPECT_STREQ(state, "idle");
    cut.waitForFinished(10000);
    // Only the file itself: its temporary is always renamed over it.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("positions*")}, QDir::Files),
              QStringList{QStringLiteral("positions")});
}

TEST(StagesimPositions, AFileThatCannotBeKeptIsRefusedBeforeServing)
{
    QTemporaryDir dir;
    const std::string missing = dir.filePath(QStringLiteral("gone/positions")).toStdString();
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err;  // its first line
    } cases[] = {
        {{"--positions", missing}, 1, "stagesim: " + missing + ": No such file or directory"},
        {{"--positions"}, 2, "stagesim: --positions needs a file"},
        {{"--positions", ""}, 2, "stagesim: --positions needs a file"},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.start(QStringLiteral(STAGESIM_PATH), qargs(c.args));
        ASSERT_TRUE(p.waitForFinished(5000)) << c.args.size();
        EXPECT_EQ(p.exitCode(), c.code) << c.err;
        EXPECT_EQ(p.readAllStandardOutput().toStdString(), "") << "no terminal is offered";
        const std::string err = p.readAllStandardError().toStdString();
        EXPECT_EQ(err.substr(0, err.find('\n')), c.err);
    }
}

}  // namespace
}  // namespace kvt::test
