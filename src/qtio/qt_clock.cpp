#include "qtio/qt_clock.h"

#include <chrono>
#include <thread>

namespace kvt {

namespace {
// The synchronized runs' pauses; longer ones do not notice a millisecond.
constexpr int kFineMaxMs = 50;
}  // namespace

QtClock::QtClock(QObject* parent) : QObject(parent) { since_.start(); }

void QtClock::startTimer(int id, int periodMs)
{
    auto& t = timers_[id];
    if (!t) {
        t = std::make_unique<QTimer>();
        QObject::connect(t.get(), &QTimer::timeout, this, [this, id] {
            if (onTimer) onTimer(id);
        });
    }
    // The run's watch and the reply deadlines are short: a coarse timer may
    // fire 5 % late.
    t->setTimerType(periodMs < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    t->start(periodMs);
}

void QtClock::stopTimer(int id)
{
    auto it = timers_.find(id);
    if (it != timers_.end()) it->second->stop();
}

void QtClock::singleShot(int ms, std::function<void()> fn)
{
    if (ms < 2 || ms > kFineMaxMs) {
        QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(fn));
        return;
    }
    // The event loop waits in whole milliseconds, rounded up: a 10 ms pause
    // would last 10 to 11. The timer wakes a millisecond early and the rest
    // is slept to the microsecond, so the pause is as long as asked and never
    // shorter.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    QTimer::singleShot(ms - 1, Qt::PreciseTimer, this, [due, fn = std::move(fn)] {
        std::this_thread::sleep_until(due);
        fn();
    });
}

std::uint32_t QtClock::tickCount() { return static_cast<std::uint32_t>(since_.elapsed()); }

}  // namespace kvt
