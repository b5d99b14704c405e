#include "app/qt_clock.h"

namespace kvt {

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
    QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(fn));
}

std::uint32_t QtClock::tickCount() { return static_cast<std::uint32_t>(since_.elapsed()); }

}  // namespace kvt
