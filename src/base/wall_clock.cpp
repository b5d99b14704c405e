/*
 * Supplies the local time of day and turns it into text. The clock reads the system time once,
 * splits it into calendar fields and adds the zone's offset, so that isoText() can format the
 * record without asking the system again.
 */
#include "base/wall_clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace kvt {

namespace {

class SystemWallClock : public WallClock {
public:
    LocalTime now() override
    {
        using namespace std::chrono;
        const auto t = system_clock::now();
        const std::time_t secs = system_clock::to_time_t(t);
        // Whole seconds are dropped here; for times before 1970 the remainder is negative, and
        // adding 1000 below brings it back into 0..999.
        const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
        std::tm tm{};
        if (const std::tm* local = std::localtime(&secs)) tm = *local;
        LocalTime l;
        l.year = tm.tm_year + 1900;
        l.month = tm.tm_mon + 1;
        l.day = tm.tm_mday;
        l.hour = tm.tm_hour;
        l.minute = tm.tm_min;
        l.second = tm.tm_sec;
        l.millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
        // "%z" is the one standard way to the zone's offset: "+0100".
        char z[8] = {};
        // Five characters mean a sign and four digits; otherwise the offset stays 0. "-0330" gives
        // 330, then 3 * 60 + 30 = 210, so -210.
        if (std::strftime(z, sizeof z, "%z", &tm) == 5) {
            const int hhmm = std::atoi(z + 1);
            l.utcOffsetMinutes = (z[0] == '-' ? -1 : 1) * (hhmm / 100 * 60 + hhmm % 100);
        }
        return l;
    }
};

}  // namespace

WallClock& systemWallClock()
{
    static SystemWallClock c;
    return c;
}

std::string isoText(const LocalTime& t)
{
    // The sign is printed on its own, so the division needs the magnitude: -210 becomes "-03:30".
    const int off = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
    char s[40];
    std::snprintf(s, sizeof s, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", t.year, t.month,
                  t.day, t.hour, t.minute, t.second, t.millisecond,
                  t.utcOffsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return s;
}

}  // namespace kvt
