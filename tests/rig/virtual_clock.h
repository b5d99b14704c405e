#pragma once
// A clock that moves only when the test says so; timers and one-shots fire in
// time order as it advances.
#include <cstdint>
#include <functional>
#include <map>

#include "panel/clock.h"

namespace kvt::test {

class VirtualClock : public Clock {
public:
    std::function<void(int)> onTimer;  // the window's timer handler

    void startTimer(int id, int periodMs) override;
    void stopTimer(int id) override { timers_.erase(id); }
    void singleShot(int ms, std::function<void()> fn) override;
    std::uint32_t tickCount() override { return static_cast<std::uint32_t>(now_); }

    bool running(int id) const { return timers_.count(id) != 0; }
    int period(int id) const
    {
        auto it = timers_.find(id);
        return it == timers_.end() ? 0 : it->second.period;
    }
    std::int64_t now() const { return now_; }
    // Fires everything due up to now + ms, in time order.
    void advance(std::int64_t ms);
    // Extra work that the clock drives (a simulated bus), called at its own due times.
    void addDriver(std::function<std::int64_t()> nextDue, std::function<void(std::int64_t)> runUntil);
    void setStart(std::int64_t t) { now_ = t; }

private:
    struct Timer {
        int period;
        std::int64_t due;
    };
    std::map<int, Timer> timers_;
    std::multimap<std::int64_t, std::function<void()>> shots_;
    std::int64_t now_ = 0;
    std::function<std::int64_t()> driverDue_;
    std::function<void(std::int64_t)> driverRun_;
};

}  // namespace kvt::test
