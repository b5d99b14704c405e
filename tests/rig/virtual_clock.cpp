/*
 * Simulated time that jumps from one due event to the next: advance() picks the earliest of the
 * timers, one-shots and driver, moves the time there, runs it and looks again, since a callback
 * may have added or removed work.
 */
#include "rig/virtual_clock.h"

#include <limits>

namespace kvt::test {

void VirtualClock::startTimer(int id, int periodMs)
{
    // Starting an id that is already running replaces its period and counts afresh from now.
    timers_[id] = Timer{periodMs, nowUs_ + std::int64_t{periodMs} * 1000};
}

void VirtualClock::singleShot(int ms, std::function<void()> fn)
{
    shots_.emplace(nowUs_ + std::int64_t{ms} * 1000, std::move(fn));
}

void VirtualClock::addDriver(std::function<std::int64_t()> nextDue,
                             std::function<void(std::int64_t)> runUntil)
{
    driverDue_ = std::move(nextDue);
    driverRun_ = std::move(runUntil);
}

void VirtualClock::advance(std::int64_t ms)
{
    const std::int64_t end = nowUs_ + ms * 1000;
    for (;;) {
        constexpr auto never = std::numeric_limits<std::int64_t>::max();
        std::int64_t next = never;
        int timerId = -1;
        for (auto& [id, t] : timers_)
            if (t.dueUs < next) {
                next = t.dueUs;
                timerId = id;
            }
        bool shot = false;
        // At equal times a one-shot goes before a timer, and either goes before the driver.
        if (!shots_.empty() && shots_.begin()->first <= next) {
            next = shots_.begin()->first;
            shot = true;
            timerId = -1;
        }
        std::int64_t driverNext = driverDue_ ? driverDue_() : never;
        if (driverNext < next) {
            if (driverNext > end) break;
            nowUs_ = std::max(nowUs_, driverNext);
            driverRun_(nowUs_);
            continue;
        }
        if (next > end) break;
        nowUs_ = std::max(nowUs_, next);
        if (shot) {
            auto fn = std::move(shots_.begin()->second);
            // Removed before the call, because the callback may add an earlier one-shot and change
            // what begin() is.
            shots_.erase(shots_.begin());
            fn();
        } else if (timerId >= 0) {
            // Counted from the old due time, so a 100 ms timer stays on multiples of 100, and done
            // before the callback, which may stop or restart the timer.
            timers_[timerId].dueUs += std::int64_t{timers_[timerId].period} * 1000;
            if (onTimer) onTimer(timerId);
        }
    }
    nowUs_ = end;
}

}  // namespace kvt::test
