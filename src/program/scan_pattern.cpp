/*
 * Writes a scan pattern out as program steps. The spec is checked whole first; then the generator
 * goes pass by pass and row by row, sending each displacement through one routine that appends the
 * steps and advances the planned positions. Those positions start from what the caller reports and
 * are kept up to date here, so a return to the start is measured from where the plan stands. A
 * failure on the way discards the steps made so far.
 */
#include "program/scan_pattern.h"

#include <cmath>

#include "base/numbers.h"
#include "base/pattern_texts.h"
#include "base/timing.h"
#include "program/travel_step.h"

namespace kvt {

namespace {

std::string addressText(int address)
{
    return "@" + std::to_string(address);
}

struct Builder {
    const PatternSpec& spec;
    const std::function<PatternStage(int)>& stageOf;
    PatternSteps out;
    std::vector<std::pair<int, double>> at;  // each address's planned position
    // Sync2: the counts an address was nudged by its standing steps (-1, 0, 1).
    int nudged[3] = {0, 0, 0};
    // The direction of each address's last real move, 0 before there is one. Three places suffice
    // because Sync2 is admitted only for @1 and @2, which index these arrays directly.
    std::uint8_t lastDirection[3] = {0, 0, 0};

    // The caller is asked for an address's position once, on first use; from then on the plan's
    // own value counts. The reference points into the vector, so the first use of another address
    // may invalidate it.
    double& positionOf(int address)
    {
        for (auto& [a, p] : at)
            if (a == address) return p;
        at.emplace_back(address, stageOf(address).position);
        return at.back().second;
    }

    bool fail(std::string why)
    {
        out.error = std::move(why);
        return false;
    }

    // The step of a jog of `travel` on `address`.
    bool stepOf(int address, double travel, std::int32_t delayMs, ProgramStep& s)
    {
        const PatternStage st = stageOf(address);
        const TravelStep t = travelStep(address, travel, spec.speedIndex, delayMs, st.resolution, st.aperture);
        if (!t.error.empty()) return fail(addressText(address) + ": " + t.error);
        s = t.step;
        return true;
    }

    // A synchronized group needs a step for an address that stays. The least
    // the controller can be given is one count; each such count goes back
    // the way the one before it went, so the address never strays by more
    // than one count, however many points it waits through. The plan keeps
    // it where it is (a travel of 0).
    bool standing(int address, ProgramStep& s)
    {
        if (!stepOf(address, 0, 0, s)) return false;
        int& n = nudged[address];
        // With the count at 0 the nudge goes in the last real direction, otherwise it takes the
        // earlier nudge back. After a move in direction 0 the standing steps go 0, 1, 0 and the
        // count reads 1, 0, 1; after direction 1 they go 1, 0, 1 and it reads -1, 0, -1.
        const std::uint8_t dir = n == 0 ? lastDirection[address] : (n > 0 ? 1 : 0);
        s.direction = dir;
        n += dir == 0 ? 1 : -1;
        return true;
    }

    // From one point to the next: `travel` per axis (fast first), the dwell
    // on arrival.
    bool moveBy(const std::vector<std::pair<int, double>>& travel)
    {
        if (spec.mode == RunMode::Sync2) {
            bool any = false;
            for (const auto& [a, t] : travel) any = any || t != 0;
            if (!any) return true;
            // Both members are written in address order, whichever axis is the fast one, so that
            // each group comes out whole.
            for (int address = 1; address <= 2; ++address) {
                double t = 0;
                for (const auto& [a, d] : travel)
                    if (a == address) t = d;
                ProgramStep s;
                if (t == 0 ? !standing(address, s) : !stepOf(address, t, 0, s)) return false;
                if (t != 0) lastDirection[address] = s.direction;
                out.steps.push_back(s);
                positionOf(address) += t;
            }
            return true;
        }
        // The dwell goes to the last axis that moves; on an earlier one the pause would fall in
        // the middle of the displacement.
        std::size_t last = travel.size();
        for (std::size_t i = 0; i < travel.size(); ++i)
            if (travel[i].second != 0) last = i;
        for (std::size_t i = 0; i < travel.size(); ++i) {
            // None for no travel: a step of no travel would still send one count.
            if (travel[i].second == 0) continue;
            ProgramStep s;
            if (!stepOf(travel[i].first, travel[i].second, i == last ? spec.dwellMs : 0, s)) return false;
            out.steps.push_back(s);
            positionOf(travel[i].first) += travel[i].second;
        }
        return true;
    }

    std::string check() const
    {
        const bool twoAxes = spec.shape != PatternShape::Line;
        if (spec.mode != RunMode::Sequential && spec.mode != RunMode::Sync2) return text(TxtPatternMode);
        if (twoAxes != spec.slow.has_value()) return text(twoAxes ? TxtPatternTwoAddresses : TxtPatternBadAxis);
        std::vector<const PatternAxis*> axes{&spec.fast};
        if (spec.slow) axes.push_back(&*spec.slow);
        for (const PatternAxis* a : axes) {
            if (a->address < 1 || a->address > 15 || a->count < 1 || !std::isfinite(a->start) ||
                !std::isfinite(a->step))
                return text(TxtPatternBadAxis);
            // A single point never uses the step, so zero is refused only from two points on.
            if (a->count > 1 && a->step == 0) return text(TxtPatternZeroStep);
        }
        if (twoAxes && spec.slow->address == spec.fast.address) return text(TxtPatternTwoAddresses);
        if (spec.passes < 1 || spec.dwellMs < 0 || spec.dwellMs > kMaxDelayMs) return text(TxtPatternBadDwell);
        if (spec.speedIndex < 1 || spec.speedIndex > 19) return text(TxtPatternSpeed);
        const double points = patternPoints(spec);
        if (points > static_cast<double>(kMaxPatternPoints))
            return fill(text(TxtPatternTooMany), formatDouble(points), std::to_string(kMaxPatternPoints));
        if (spec.mode == RunMode::Sync2) {
            if (!twoAxes) return text(TxtPatternSyncLine);
            // Both addresses are known to be at least 1 here, so a sum of 3 leaves just @1 and @2,
            // in either order.
            if (spec.fast.address + spec.slow->address != 3) return text(TxtSync2Addresses);
            // The synchronized run waits for no step's delay.
            if (spec.dwellMs != 0) return text(TxtPatternSyncDwell);
        }
        return {};
    }

    bool build()
    {
        const PatternAxis& fast = spec.fast;
        const bool twoAxes = spec.slow.has_value();
        // A line gets a slow axis of one row, so the row loop runs once and never asks that axis
        // to move.
        const PatternAxis slow = spec.slow.value_or(PatternAxis{fast.address, 0, 0, 1});
        for (std::int64_t pass = 0; pass < spec.passes; ++pass) {
            std::vector<std::pair<int, double>> toStart{{fast.address, fast.start - positionOf(fast.address)}};
            if (twoAxes) toStart.emplace_back(slow.address, slow.start - positionOf(slow.address));
            if (!moveBy(toStart)) return false;
            // Set anew for each pass, since a serpentine turns it at every new row: three points
            // from 0 by 1 run 0 1 2, then 2 1 0.
            double along = fast.step;
            for (std::int64_t row = 0; row < slow.count; ++row) {
                if (row > 0) {
                    double back = 0;
                    // After a row of five points from 0 by 0.5 the plan stands at 2, so the fast
                    // axis travels -2 together with the slow step.
                    if (spec.shape == PatternShape::Raster)
                        back = fast.start - positionOf(fast.address);
                    else
                        along = -along;
                    if (!moveBy({{fast.address, back}, {slow.address, slow.step}})) return false;
                }
                // The row's first point is already reached, so a row of count points takes count -
                // 1 moves.
                for (std::int64_t i = 1; i < fast.count; ++i)
                    if (!moveBy({{fast.address, along}})) return false;
            }
        }
        return true;
    }
};

}  // namespace

double patternPoints(const PatternSpec& spec)
{
    const std::int64_t slow = spec.slow ? spec.slow->count : 1;
    if (spec.fast.count < 1 || slow < 1 || spec.passes < 1) return 0;
    return static_cast<double>(spec.fast.count) * static_cast<double>(slow) *
           static_cast<double>(spec.passes);
}

PatternSteps buildPattern(const PatternSpec& spec, const std::function<PatternStage(int)>& stageOf)
{
    Builder b{spec, stageOf, {}, {}};
    if (std::string why = b.check(); !why.empty()) return {{}, 0, why};
    // The check has already held the product to kMaxPatternPoints, so the cast back to an integer
    // loses nothing.
    b.out.points = static_cast<std::int64_t>(patternPoints(spec));
    if (!b.build()) return {{}, 0, b.out.error};
    return b.out;
}

}  // namespace kvt
