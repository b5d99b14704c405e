#pragma once
// The time of day, for records the operator reads later (the position log).
// A seam of its own: the tick count says how long, not when.
#include <string>

namespace kvt {

struct LocalTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int utcOffsetMinutes = 0;  // east of UTC is positive
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual LocalTime now() = 0;
};

// The system's clock in its local time zone.
WallClock& systemWallClock();

// "2026-03-01T09:00:01.250+01:00": ISO 8601, local time with its offset, so
// that a line read later says one instant whatever zone or season.
std::string isoText(const LocalTime& t);

}  // namespace kvt
