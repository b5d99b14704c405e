/*
 * Starts stagectl and stagesim as child processes and turns what they print into plain strings.
 * stagectl() blocks until the program ends and returns an Outcome, while a Stagesim lives as long
 * as its variable. A test passes the path filled in by start() to stagectl() as the port.
 */
#pragma once
// stagectl and stagesim as processes, for the tests of the command line.
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace kvt::test {

struct Outcome {
    // Is -1 for a process that did not end normally, so a crash matches no exit code.
    int code = -1;
    std::vector<std::string> lines;  // standard output
    std::string err;
};

inline std::vector<std::string> splitLines(const QByteArray& b)
{
    std::vector<std::string> lines;
    std::istringstream in(b.toStdString());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

inline QStringList qargs(const std::vector<std::string>& args)
{
    QStringList l;
    for (const auto& a : args) l << QString::fromStdString(a);
    return l;
}

inline Outcome stagectl(const std::vector<std::string>& args, int ms = 60000)
{
    QProcess p;
    p.start(QStringLiteral(STAGECTL_PATH), qargs(args));
    EXPECT_TRUE(p.waitForStarted(5000));
    EXPECT_TRUE(p.waitForFinished(ms)) << "stagectl did not end";
    Outcome o;
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.lines = splitLines(p.readAllStandardOutput());
    o.err = p.readAllStandardError().toStdString();
    return o;
}

inline std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

// stagesim on its pseudo-terminal, ended with the test.
struct Stagesim {
    QProcess proc;
    std::string path;
    bool start(const QStringList& args)
    {
        proc.start(QStringLiteral(STAGESIM_PATH), args);
        if (!proc.waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        while (!proc.canReadLine() && t.elapsed() < 5000) proc.waitForReadyRead(100);
        // The first line printed is the terminal's path; with nothing printed within 5 s the path
        // is empty and start() fails.
        path = proc.readLine().trimmed().toStdString();
        return !path.empty();
    }
    ~Stagesim()
    {
        // Asks first and kills only after 5 s.
        proc.terminate();
        if (!proc.waitForFinished(5000)) proc.kill();
    }
};

}  // namespace kvt::test
