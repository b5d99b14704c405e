#pragma once
// Window timers and one-shot pauses over QTimer; the tick count from a
// monotonic clock.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "base/clock.h"

namespace kvt {

class QtClock : public QObject, public Clock {
public:
    explicit QtClock(QObject* parent = nullptr);
    std::function<void(int)> onTimer;

    void startTimer(int id, int periodMs) override;
    void stopTimer(int id) override;
    void singleShot(int ms, std::function<void()> fn) override;
    std::uint32_t tickCount() override;

private:
    std::map<int, std::unique_ptr<QTimer>> timers_;
    QElapsedTimer since_;
};

}  // namespace kvt
