/*
 * Turns a signed travel into a program step: the magnitude gives the pulse count, the sign the
 * direction, so -2.5 becomes direction 1 with the count for 2.5.
 */
#include "program/travel_step.h"

#include <cmath>

#include "program/step_checks.h"

namespace kvt {

TravelStep travelStep(int address, double travel, std::uint8_t speedIndex, std::int32_t delayMs,
                      float resolution, bool aperture)
{
    TravelStep t;
    const PulseCount count = pulseCountFor(std::fabs(travel), resolution, aperture);
    // A refused count leaves the step at its defaults, so test error before using it.
    if (count.status != PulseCount::Ok) {
        t.error = pulseCountMessage(count);
        return t;
    }
    ProgramStep& s = t.step;
    s.address = static_cast<std::uint8_t>(address);
    s.direction = travel < 0 ? 1 : 0;
    s.speedIndex = speedIndex;
    s.setPulseValue(count.value);
    s.delayMs = delayMs;
    s.signedTravel = travel;
    return t;
}

}  // namespace kvt
