/*
 * Computes the move count for a travel and words the refusals met when a step is added. Where a
 * check passes, its message is empty, and callers can test for that.
 */
#include "program/step_checks.h"

#include <cmath>

#include "base/texts.h"

namespace kvt {

PulseCount pulseCountFor(double travel, float stepResolution, bool aperture)
{
    double count = 0;
    if (aperture) {
        // A travel of 0.5 gives 160 + 1 = 161; no travel at all still gives 1.
        count = std::trunc(travel * 160 * 2) + 1;
    } else {
        // A resolution of zero, below zero or not a number would give a count
        // that no integer holds; the operator is asked for a proper one.
        const double res = static_cast<double>(stepResolution);
        if (!std::isfinite(res) || res <= 0) return {PulseCount::BadResolution, 0};
        const double q = 2 * travel / res;
        if (!std::isfinite(q)) return {PulseCount::BadResolution, 0};
        count = std::trunc(q) + 1;
    }
    // Written as a negated range so that a count that is not a number is refused too, which the
    // aperture branch has not ruled out. A travel of -1 at resolution 1 gives -1 and also ends
    // here.
    if (!(count >= 0 && count <= 4294967295.0)) return {PulseCount::TooLong, 0};
    return {PulseCount::Ok, static_cast<std::uint32_t>(count)};
}

std::string pulseCountMessage(const PulseCount& count)
{
    switch (count.status) {
    case PulseCount::BadResolution:
        return text(TxtEnterResolution);
    case PulseCount::TooLong:
        return kTravelTooLong;
    default:
        return {};
    }
}

std::string syncAddressMessage(RunMode mode)
{
    static const int wrongAddress[] = {0, TxtSync2Addresses, TxtSync3Addresses, TxtSync4Addresses};
    return text(wrongAddress[static_cast<int>(mode)]);
}

std::string syncAddMessage(RunMode mode, int address, int copies)
{
    if (copies > 1) return text(TxtSyncCycles);
    if (address < 1 || address > groupSize(mode)) return syncAddressMessage(mode);
    return {};
}

std::string groupWrittenMessage(const std::array<int, 5>& written, int n, int address)
{
    std::string msg = text(TxtGroupHead);
    // With three members and only @2 written, a second @2 gets a message naming @1 and @3.
    for (int j = 1; j <= n; ++j)
        if (j != address && written[static_cast<std::size_t>(j)] == 0)
            msg += "@" + std::to_string(j) + " ";
    return msg + text(TxtGroupTail);
}

}  // namespace kvt
