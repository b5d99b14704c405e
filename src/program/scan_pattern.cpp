#include "program/scan_pattern.h"

#include <cmath>

#include "base/numbers.h"
#include "program/travel_step.h"

namespace kvt {

namespace {

struct Builder {
    const PatternSpec& spec;
    const std::function<PatternStage(int)>& stageOf;
    PatternSteps out;
    std::vector<std::pair<int, double>> at;  // each address's planned position

    double& positionOf(int address)
    {
        for (auto& [a, p] : at)
            if (a == address) return p;
        at.emplace_back(address, stageOf(address).position);
        return at.back().second;
    }

    // A move of `travel` on `address`; nothing for none (a step of no travel
    // would still send one count).
    bool move(int address, double travel, std::int32_t delayMs)
    {
        if (travel == 0) return true;
        const PatternStage st = stageOf(address);
        const TravelStep t = travelStep(address, travel, spec.speedIndex, delayMs, st.resolution, st.aperture);
        if (!t.error.empty()) {
            out.error = addressText(address) + ": " + t.error;
            return false;
        }
        out.steps.push_back(t.step);
        positionOf(address) += travel;
        return true;
    }

    static std::string addressText(int address) { return "@" + std::to_string(address); }

    // Moves each axis to its start; the last move carries the first point's dwell.
    bool toStart(const std::vector<const PatternAxis*>& axes)
    {
        std::vector<std::pair<int, double>> moves;
        for (const PatternAxis* a : axes) {
            const double travel = a->start - positionOf(a->address);
            if (travel != 0) moves.emplace_back(a->address, travel);
        }
        for (std::size_t i = 0; i < moves.size(); ++i)
            if (!move(moves[i].first, moves[i].second, i + 1 == moves.size() ? spec.dwellMs : 0)) return false;
        return true;
    }
};

}  // namespace

PatternSteps buildPattern(const PatternSpec& spec, const std::function<PatternStage(int)>& stageOf)
{
    Builder b{spec, stageOf, {}, {}};
    const bool twoAxes = spec.shape != PatternShape::Line;
    if (twoAxes != spec.slow.has_value()) {
        b.out.error = twoAxes ? "a raster or serpentine needs two addresses" : "a line takes one address";
        return b.out;
    }
    const PatternAxis& fast = spec.fast;
    const PatternAxis slow = spec.slow.value_or(PatternAxis{fast.address, 0, 0, 1});
    if (twoAxes && slow.address == fast.address) {
        b.out.error = "the two axes need two addresses";
        return b.out;
    }
    for (const PatternAxis* a : {&fast, &slow})
        if (a->address < 1 || a->address > 15 || a->count < 1 || !std::isfinite(a->start) ||
            !std::isfinite(a->step)) {
            b.out.error = "an axis needs an address 1..15, a count of 1 or more and finite numbers";
            return b.out;
        }
    if (spec.passes < 1 || spec.dwellMs < 0) {
        b.out.error = "passes must be 1 or more and the dwell 0 or more";
        return b.out;
    }
    // Counted before anything is made, without overflow.
    const double points = static_cast<double>(fast.count) * static_cast<double>(slow.count) *
                          static_cast<double>(spec.passes);
    if (points > static_cast<double>(kMaxPatternPoints)) {
        b.out.error = "a pattern of " + formatDouble(points) + " points is over " +
                      std::to_string(kMaxPatternPoints);
        return b.out;
    }
    b.out.points = static_cast<std::int64_t>(points);
    std::vector<const PatternAxis*> axes{&fast};
    if (twoAxes) axes.push_back(&slow);
    for (std::int64_t pass = 0; pass < spec.passes; ++pass) {
        if (!b.toStart(axes)) return {{}, 0, b.out.error};
        double along = fast.step;
        for (std::int64_t row = 0; row < slow.count; ++row) {
            if (row > 0) {
                if (spec.shape == PatternShape::Raster) {
                    if (!b.move(fast.address, fast.start - b.positionOf(fast.address), 0)) return {{}, 0, b.out.error};
                } else {
                    along = -along;
                }
                if (!b.move(slow.address, slow.step, spec.dwellMs)) return {{}, 0, b.out.error};
            }
            for (std::int64_t i = 1; i < fast.count; ++i)
                if (!b.move(fast.address, along, spec.dwellMs)) return {{}, 0, b.out.error};
        }
    }
    return b.out;
}

}  // namespace kvt
