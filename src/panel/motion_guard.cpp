/*
 * Decides whether a list of program steps may move. movesAllowed gathers the addresses with limits
 * but an unknown position, puts them to the operator in one question, builds the start table with
 * checkedStarts and hands it to firstBreach; breachText words the breach found for the screen. A
 * No from the operator refuses without a message, a breach refuses with one.
 */
#include "panel/motion_guard.h"

#include <string>

#include "base/numbers.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "link/frame.h"
#include "stage/address_records.h"

namespace kvt {

namespace {

std::string withUnit(double v, const AddressRecord& r)
{
    const std::string unit = unitOf(r);
    return formatDouble(v) + (unit.empty() ? "" : " " + unit);
}

std::string breachText(const LimitBreach& b, const AddressRecord& r, MoveKind kind, std::size_t cycles)
{
    const std::string reach = fill(kWouldReach, addressName(static_cast<std::uint8_t>(b.address)),
                                   withUnit(b.position, r));
    const std::string beyond = fill(b.upper ? kBeyondUpper : kBeyondLower, withUnit(b.limit, r));
    if (kind == MoveKind::Jog) return fill(kJogBeyondLimit, reach, beyond);
    if (kind == MoveKind::MoveTo || kind == MoveKind::GoTo) return fill(text(TxtMoveToBeyondLimit), reach, beyond);
    // The breach counts steps and cycles from 0, the message from 1: step 2 of cycle 0 reads as
    // step 3 of cycle 1.
    const std::string step = cycles > 1 ? fill(kRunStepOfCycleAt, std::to_string(b.step + 1),
                                                std::to_string(b.cycle + 1))
                                        : fill(kRunStepAt, std::to_string(b.step + 1));
    return fill(kRunBeyondLimit, fill(kClauses, step, reach), beyond);
}

}  // namespace

AxisStarts checkedStarts(const AddressRecords& records)
{
    AxisStarts starts;
    for (int a = 1; a <= AddressRecords::kAddresses; ++a) {
        const AddressRecord& r = records[static_cast<std::size_t>(a - 1)];
        auto& s = starts[static_cast<std::size_t>(a)];
        s.position = r.position;
        if (r.trust != PositionTrust::Unknown) s.limits = r.limits;
    }
    return starts;
}

bool movesAllowed(View& view, Screen& screen, AddressRecords& records,
                  const std::vector<ProgramStep>& steps, std::size_t cycles, MoveKind kind)
{
    if (kind == MoveKind::StageReset) return true;
    followSettings(records);
    std::string unknown;
    bool seen[16] = {};
    for (const ProgramStep& s : steps) {
        // The range test comes first because seen has slots 0 to 15 only. An address moved by
        // several steps is named once in the question.
        if (s.address < 1 || s.address > 15 || seen[s.address]) continue;
        seen[s.address] = true;
        const AddressRecord& r = records.ofAddress(s.address);
        if (r.limits.any() && r.trust == PositionTrust::Unknown)
            unknown += (unknown.empty() ? std::string() : kListSeparator.str()) + addressName(s.address);
    }
    AxisStarts starts = checkedStarts(records);
    // checkedStarts drops the limits of an address whose position is unknown; for this kind they
    // are put back, so firstBreach checks it from the recorded position.
    if (kind == MoveKind::MoveTo) {
        for (const ProgramStep& s : steps)
            if (s.address >= 1 && s.address <= 15) starts[s.address].limits = records.ofAddress(s.address).limits;
    } else if (!unknown.empty() && !view.ask(fill(kAskUnknownPosition, unknown), kAskUnknownCaption)) {
        return false;
    }
    const auto b = firstBreach(steps, cycles, starts);
    if (!b) return true;
    screen.message(breachText(*b, records.ofAddress(b->address), kind, cycles));
    return false;
}

}  // namespace kvt
