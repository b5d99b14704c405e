/*
 * Turns the panel's current settings into program steps and appends them. add() has panelStep()
 * check the input and fill one step; only after that do the group's bookkeeping, the program and
 * the panel change, so a refused step leaves the program as it was. In the synchronous modes
 * checkSyncGroup() makes sure that each address of a group is given once before the next group
 * begins.
 */
#include "program/add_step.h"

#include <cmath>

#include "panel/enabling.h"
#include "panel/stage_ctrl.h"

namespace kvt {

ProgramStep stepFromPanel(const Panel& p, std::uint32_t pulses, bool autoSequence)
{
    ProgramStep s;
    s.address = p.selectedAddress;
    s.direction = p.direction;
    s.speedIndex = p.speedIndex;
    s.setPulseValue(pulses);
    s.delayMs = autoSequence ? 0 : p.delay;
    // Direction 1 counts as negative: a travel of 2.5 is kept as -2.5.
    s.signedTravel = p.direction == 1 ? -p.travel : p.travel;
    return s;
}

PulseCount pulseCountFor(double travel, float stepResolution, bool aperture)
{
    double count = 0;
    if (aperture) {
        // A travel of 1 gives 1 * 160 * 2 = 320, plus 1: 321 pulses. The resolution plays no part
        // here.
        count = std::trunc(travel * 160 * 2) + 1;
    } else {
        // A resolution of zero, below zero or not a number would give a count
        // that no integer holds; the operator is asked for a proper one.
        const double res = static_cast<double>(stepResolution);
        if (!std::isfinite(res) || res <= 0) return {PulseCount::BadResolution, 0};
        // A travel of 10 at a resolution of 0.5 gives 40, so 41 pulses. A tiny resolution can
        // still overflow the quotient to infinity, hence the second test.
        const double q = 2 * travel / res;
        if (!std::isfinite(q)) return {PulseCount::BadResolution, 0};
        count = std::trunc(q) + 1;
    }
    // Tested before the cast, since converting a double outside the 32-bit range is undefined.
    // Written as a negation, it refuses NaN too.
    if (!(count >= 0 && count <= 4294967295.0)) return {PulseCount::TooLong, 0};
    return {PulseCount::Ok, static_cast<std::uint32_t>(count)};
}

bool AddStep::checkSyncGroup(int addressIndex)
{
    const RunMode mode = c_.progState.runMode;
    const int n = groupSize(mode);
    if (c_.panel.cycles > 1) {
        c_.message(text(TxtSyncCycles));
        return false;
    }
    if (addressIndex < 0 || addressIndex > n - 1) {
        static const int wrongAddress[] = {0, TxtSync2Addresses, TxtSync3Addresses,
                                           TxtSync4Addresses};
        c_.message(text(wrongAddress[static_cast<int>(mode)]));
        return false;
    }
    auto& written = c_.progState.syncGroupWritten;
    // The panel's index counts from 0, the group's slots from 1.
    const int k = addressIndex + 1;
    // With three addresses and @1 and @3 already written, adding @1 again is refused and the
    // message lists "@2 ", the one still to come.
    if (written[k] == 1) {
        std::string msg = text(TxtGroupHead);
        for (int j = 1; j <= n; ++j)
            if (j != k && written[j] == 0) msg += "@" + std::to_string(j) + " ";
        msg += text(TxtGroupTail);
        c_.message(msg);
        return false;
    }
    return true;
}

bool AddStep::panelStep(ProgramStep& out, bool inGroup)
{
    Panel& p = c_.panel;
    if (!p.readPanel()) return false;
    if (!c_.stagePanel.requireStageType()) return false;
    if (inGroup && !checkSyncGroup(p.addressIndex)) return false;

    const bool aperture = c_.view.selection(StageTypeList) == StageKvt8820;
    const PulseCount pulses = pulseCountFor(p.travel, p.stepResolution, aperture);
    if (pulses.status == PulseCount::BadResolution) {
        c_.message(text(TxtEnterResolution));
        return false;
    }
    if (pulses.status == PulseCount::TooLong) {
        c_.message(kTravelTooLong);
        return false;
    }
    // `out` is set only once every check has passed.
    out = stepFromPanel(p, pulses.value, c_.progState.autoSequence == 1);
    return true;
}

bool AddStep::add()
{
    Panel& p = c_.panel;
    const bool sync = c_.progState.runMode != RunMode::Sequential;
    ProgramStep s;
    if (!panelStep(s, sync)) return false;

    if (sync) {
        auto& written = c_.progState.syncGroupWritten;
        const int n = groupSize(c_.progState.runMode);
        written[p.addressIndex + 1] = 1;
        int sum = 0;
        for (int j = 1; j <= n; ++j) sum += written[j];
        // A full group clears its slots: with two addresses, @1 makes the sum 1, @2 makes it 2,
        // and the next step opens a new group.
        if (sum == n)
            for (int j = 1; j <= n; ++j) written[j] = 0;
    }

    // Outside the synchronous modes the cycles become copies: 3 cycles append the same step three
    // times.
    const int copies = sync ? 1 : p.cycles;
    for (int i = 0; i < copies; ++i) c_.program.append(s);

    // Back to one in both the value and its field, so that the next step is not multiplied by the
    // old count.
    p.cycles = 1;
    p.setText(CyclesEdit, "1");
    applyEnabling(c_, PanelEvent::StepAdded);
    p.totalCount = static_cast<std::int32_t>(c_.program.count());
    p.doneCount = 0;
    c_.log.replace(programListing(c_.program, true), p.totalCount);
    p.refreshPanel();
    return true;
}

}  // namespace kvt
