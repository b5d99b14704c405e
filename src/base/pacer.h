#pragma once
// Time taken between steps without blocking: the rest of a handler after a
// pause, and the replies and ticks that arrive meanwhile, in their order.
// Commands are not held: one that needs the line is refused while the
// exchange that paused holds it, and runs at once after.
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
    // The exchange that paused is over: the rest of its handler never runs,
    // and what the pause held is handled as soon as the current event ends,
    // not when the timer would have fired.
    virtual void endPause() = 0;

protected:
    Pacer() = default;
    Pacer(const Pacer&) = default;
    Pacer& operator=(const Pacer&) = default;
};

}  // namespace kvt
