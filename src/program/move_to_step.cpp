/*
 * Works out one axis's move to a target in whole counts, using the same travelStep as a jog. The
 * travel kept in the step is then replaced by what its counts really cover, so that positions
 * added up from steps follow the counts and not the request.
 */
#include "program/move_to_step.h"

#include <cmath>

#include "program/step_checks.h"
#include "program/travel_step.h"

namespace kvt {

double countTravelOf(double resolution, bool aperture)
{
    return aperture ? 1.0 / 320 : resolution / 2;
}

bool MoveToStep::rounded(double target) const
{
    return kind == Move && std::fabs(reached - target) > countTravel / 2;
}

MoveToStep moveToStep(int address, double position, double target, double resolution, bool aperture,
                      std::uint8_t speedIndex, std::int32_t delayMs)
{
    // Starts as Refused, so the early returns below only need to set the error.
    MoveToStep m;
    const double travel = target - position;
    const double unit = countTravelOf(resolution, aperture);
    if (!std::isfinite(travel)) {
        m.error = pulseCountMessage({PulseCount::TooLong, 0});
        return m;
    }
    // Counted on the float, as every jog is.
    TravelStep t = travelStep(address, travel, speedIndex, delayMs, static_cast<float>(resolution), aperture);
    if (!t.error.empty()) {
        m.error = t.error;
        return m;
    }
    m.countTravel = unit;
    // With a resolution of 0.01 a count travels 0.005: a travel of 0.002 stays, one of 0.003
    // moves.
    if (std::fabs(travel) <= unit / 2) {
        m.kind = MoveToStep::Stay;
        m.reached = position;
        return m;
    }
    m.kind = MoveToStep::Move;
    m.step = t.step;
    // The controller goes the whole counts; the panel keeps what they travel.
    const double counts = static_cast<double>(t.step.pulseValue()) * unit;
    // The pulse value has no sign, so the direction comes from the travel: 3 counts of 0.005
    // backwards give -0.015.
    m.step.signedTravel = travel < 0 ? -counts : counts;
    m.reached = position + m.step.signedTravel;
    return m;
}

}  // namespace kvt
