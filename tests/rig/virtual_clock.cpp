#include "rig/virtual_clock.h"

#include <limits>

namespace kvt::test {

void VirtualClock::startTimer(int id, int periodMs)
{
    timers_[id] = Timer{periodMs, now_ + periodMs};
}

void VirtualClock::singleShot(int ms, std::function<void()> fn)
{
    shots_.emplace(now_ + ms, std::move(fn));
}

void VirtualClock::addDriver(std::function<std::int64_t()> nextDue,
                             std::function<void(std::int64_t)> runUntil)
{
    driverDue_ = std::move(nextDue);
    driverRun_ = std::move(runUntil);
}

void VirtualClock::advance(std::int64_t ms)
{
    const std::int64_t end = now_ + ms;
    for (;;) {
        constexpr auto never = std::numeric_limits<std::int64_t>::max();
        std::int64_t next = never;
        int timerId = -1;
        for (auto& [id, t] : timers_)
            if (t.due < next) {
                next = t.due;
                timerId = id;
            }
        bool shot = false;
        if (!shots_.empty() && shots_.begin()->first <= next) {
            next = shots_.begin()->first;
            shot = true;
            timerId = -1;
        }
        std::int64_t driverNext = driverDue_ ? driverDue_() : never;
        if (driverNext < next) {
            if (driverNext > end) break;
            now_ = std::max(now_, driverNext);
            driverRun_(now_);
            continue;
        }
        if (next > end) break;
        now_ = std::max(now_, next);
        if (shot) {
            auto fn = std::move(shots_.begin()->second);
            shots_.erase(shots_.begin());
            fn();
        } else if (timerId >= 0) {
            timers_[timerId].due += timers_[timerId].period;
            if (onTimer) onTimer(timerId);
        }
    }
    now_ = end;
}

}  // namespace kvt::test
