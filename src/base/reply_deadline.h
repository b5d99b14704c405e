#pragma once
// The one reply an exchange waits for, and how long it waits: nothing but
// that letter from that controller moves the exchange on, and its own timer
// says when it did not come.
#include <cstdint>

#include "base/clock.h"

namespace kvt {

class ReplyDeadline {
public:
    ReplyDeadline(Clock& clock, int timerId) : clock_(clock), timerId_(timerId) {}

    // Waits for `letter` from `from`. A start's deadline includes its move.
    void expect(std::uint8_t letter, std::uint8_t from, std::int64_t moveUs = 0);
    // True (and the wait is over) when `letter` from `from` is the awaited reply.
    bool take(std::uint8_t letter, std::uint8_t from);
    // Nothing is awaited any more; the timer stops with it.
    void stop();

    bool waiting() const { return letter_ != 0; }
    bool awaits(std::uint8_t letter, std::uint8_t from) const
    {
        return letter_ != 0 && letter == letter_ && from == from_;
    }
    std::uint8_t letter() const { return letter_; }  // 0: nothing awaited
    // Whom the last wait was for; it stays after the wait ends.
    std::uint8_t from() const { return from_; }

private:
    Clock& clock_;
    int timerId_;
    std::uint8_t letter_ = 0;
    std::uint8_t from_ = 0;
};

}  // namespace kvt
