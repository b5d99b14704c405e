// stagectl's position log on stagesim: --log-csv from the start, a session's
// log FILE / log off, and a file that cannot be written, which is said and
// changes nothing else.
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "stagectl_process.h"

namespace kvt::test {
namespace {

// The lines of a log with each time checked for its form and taken out.
std::vector<std::string> logLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {"(no file)"};
    static const QRegularExpression time(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d,"));
    std::vector<std::string> lines;
    for (const std::string& l : splitLines(f.readAll())) {
        const auto m = time.match(QString::fromStdString(l));
        lines.push_back(m.hasMatch() ? "T," + l.substr(static_cast<std::size_t>(m.capturedLength())) : l);
    }
    return lines;
}

Outcome run(const std::vector<std::string>& args, const std::string& input)
{
    QProcess p;
    p.start(QStringLiteral(STAGECTL_PATH), qargs(args));
    EXPECT_TRUE(p.waitForStarted(5000));
    p.write(input.c_str());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), splitLines(p.readAllStandardOutput()), p.readAllStandardError().toStdString()};
}

TEST(StagectlPositionLog, LogCsvThenTheSessionsLogFileAndOff)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--time-scale"), QStringLiteral("0")}));
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.csv"));
    const QString second = dir.filePath(QStringLiteral("second.csv"));
    const std::string missing = dir.filePath(QStringLiteral("gone/x.csv")).toStdString();
    const std::string jog = "jog 1 --travel 0.25 --speed 19\n";
    const Outcome o = run({"--port", sim.path, "--profile", dir.filePath(QStringLiteral("p.ini")).toStdString(),
                           "--log-csv", first.toStdString(), "session"},
                          "jog 1 --stage 0 --travel 0.5 --speed 19\n"
                          "log " + second.toStdString() + "\n" + jog +
                          // Refused: the log goes on where it was.
                          "log " + missing + "\n" + jog +
                          "log off\n" + jog + "quit\n");
    EXPECT_EQ(o.code, 1) << "one line failed";
    const std::string runDone = "message: 方案执行完毕!";
    // The answers and each jog's end, without the replies and the first connect's boxes.
    std::vector<std::string> answers;
    for (const std::string& l : o.lines)
        if (l.rfind("#", 0) != 0 && (l.rfind("message: ", 0) != 0 || l == runDone)) answers.push_back(l);
    EXPECT_EQ(answers, (std::vector<std::string>{
                           runDone, "ok", "log: " + second.toStdString(), "ok", runDone, "ok",
                           "error: 位置记录文件 " + missing + " 无法打开：No such file or directory",
                           runDone, "ok", "log: off", "ok", runDone, "ok", "ok"}))
        << o.err;
    EXPECT_EQ(logLines(first), (std::vector<std::string>{"time,address,position,unit,trust,cause",
                                                         "T,1,0.5,mm,unknown,jog"}));
    EXPECT_EQ(logLines(second), (std::vector<std::string>{"time,address,position,unit,trust,cause",
                                                          "T,1,0.75,mm,unknown,jog", "T,1,1,mm,unknown,jog"}));
}

// A one-shot call whose log cannot be opened says so once and still moves.
TEST(StagectlPositionLog, AnUnwritableLogCsvIsSaidAndTheJogStillRuns)
{
    Stagesim sim;
    ASSERT_TRUE(sim.start({QStringLiteral("--time-scale"), QStringLiteral("0")}));
    QTemporaryDir dir;
    const std::string missing = dir.filePath(QStringLiteral("gone/x.csv")).toStdString();
    const Outcome o = stagectl({"--port", sim.path, "--profile", dir.filePath(QStringLiteral("p.ini")).toStdString(),
                                "--log-csv", missing, "--verbose", "jog", "1", "--stage", "0", "--travel", "0.5"});
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.err, "stagectl: 位置记录文件 " + missing + " 无法打开：No such file or directory\n");
    EXPECT_NE(joined(o.lines).find("> 11 11 40 01 47"), std::string::npos) << "the start went out\n"
                                                                          << joined(o.lines);
}

}  // namespace
}  // namespace kvt::test
