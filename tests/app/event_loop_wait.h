#pragma once
// The window's tests wait with the event loop turning, and start stagesim on
// its pseudo-terminal the same way.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <functional>
#include <string>

namespace kvt::test {

// Keeps the event loop turning until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// stagesim serving the simulated bus on a pseudo-terminal, ended with the test.
struct WindowStagesim {
    QProcess proc;
    std::string path;

    bool start(const QStringList& args = {})
    {
        proc.start(QStringLiteral(STAGESIM_PATH), args);
        if (!proc.waitForStarted(5000)) return false;
        if (!waitFor([&] { return proc.canReadLine(); })) return false;
        path = proc.readLine().trimmed().toStdString();
        return !path.empty();
    }
    ~WindowStagesim()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.terminate();
            if (!proc.waitForFinished(5000)) proc.kill();
        }
    }
};

}  // namespace kvt::test
