#include "base/reply_deadline.h"

#include <algorithm>
#include <limits>

#include "base/timing.h"

namespace kvt {

void ReplyDeadline::expect(std::uint8_t letter, std::uint8_t from, std::int64_t moveUs)
{
    letter_ = letter;
    from_ = from;
    const std::int64_t ms = replyDeadlineMs(moveUs);
    // A move of days still gets a deadline the timer can hold.
    clock_.startTimer(
        timerId_, static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max())));
}

bool ReplyDeadline::take(std::uint8_t letter, std::uint8_t from)
{
    if (!awaits(letter, from)) return false;
    stop();
    return true;
}

void ReplyDeadline::stop()
{
    letter_ = 0;
    clock_.stopTimer(timerId_);
}

}  // namespace kvt
