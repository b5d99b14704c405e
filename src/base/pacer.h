#pragma once
// Time taken between steps without blocking: the rest of a handler after a
// pause, and the events that arrive meanwhile, in their order.
#include <functional>

namespace kvt {

class Pacer {
public:
    virtual ~Pacer() = default;
    // Hands the rest of a handler to a one-shot timer; events that arrive in
    // the meantime are held and handled afterwards, in arrival order.
    virtual void pause(int ms, std::function<void()> then) = 0;
    virtual bool paused() const = 0;
    // Queues an event behind the pause (`first`: ahead of every other).
    virtual void defer(std::function<void()> event, bool first) = 0;

protected:
    Pacer() = default;
    Pacer(const Pacer&) = default;
    Pacer& operator=(const Pacer&) = default;
};

}  // namespace kvt
