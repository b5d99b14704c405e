/*
 * Works out changes to a step list without touching the list itself. Each editing function
 * validates its input and describes the change as splices that hold both the removed and the
 * inserted steps, which is what lets the same edit be applied and later reverted. Before it is
 * handed out, the edit is tried on a copy in the synchronized modes, so that it cannot break their
 * groups. The outcome carries either an edit or a message; with neither, there was nothing to do.
 */
#include "program/step_edits.h"

#include <algorithm>
#include <cmath>

#include "link/frame.h"
#include "base/numbers.h"
#include "base/texts.h"
#include "program/step_checks.h"
#include "stage/address_records.h"
#include "stage/stage_types.h"

namespace kvt {

namespace {

constexpr std::int64_t kMaxDelay = 16777215;
constexpr double kMaxTravel = 2147483647.0;

EditOutcome refuse(std::string message)
{
    return {std::nullopt, std::move(message)};
}

// Counts the groups with an address outside 1..n or one that repeats, and puts the index of the
// first such group's first step in `first`. A short last group is not broken for being short: a
// lone @1 at the end of a Sync2 program passes, so a group can be written step by step.
std::size_t brokenGroups(const std::vector<ProgramStep>& steps, RunMode mode,
                         std::optional<std::size_t>* first = nullptr)
{
    if (mode == RunMode::Sequential) return 0;
    const std::size_t n = static_cast<std::size_t>(groupSize(mode));
    std::size_t broken = 0;
    for (std::size_t g = 0; g < steps.size(); g += n) {
        std::array<bool, 5> seen{};
        bool ok = true;
        for (std::size_t i = g; i < std::min(g + n, steps.size()); ++i) {
            const std::uint8_t a = steps[i].address;
            if (a < 1 || a > n || seen[a]) {
                ok = false;
                break;
            }
            seen[a] = true;
        }
        if (ok) continue;
        if (first && !*first) *first = g;
        ++broken;
    }
    return broken;
}

// The synchronized modes keep their groups: an edit may mend a broken group,
// never break one that held.
EditOutcome checked(const std::vector<ProgramStep>& before, RunMode mode, ProgramEdit edit)
{
    // The edit is tried on a copy, because one splice can shift the members of all the groups
    // behind it.
    if (mode != RunMode::Sequential) {
        std::vector<ProgramStep> after = before;
        applyEdit(after, edit);
        std::optional<std::size_t> first;
        const std::size_t now = brokenGroups(after, mode, &first);
        // Broken groups left over are accepted only if there are fewer than before: from two to
        // one passes, from none to one or from one to another one does not. The message gives the
        // one-based number of the step where the first broken group begins.
        if (now > 0 && now >= brokenGroups(before, mode))
            return refuse(fill(kEditBreaksGroup, std::to_string(*first + 1),
                               std::to_string(groupSize(mode))));
    }
    return {std::move(edit), {}};
}

// The pulse count of a travel at an address, with the adding's messages.
std::optional<std::uint32_t> pulsesAt(double travel, int address, const AxisScales& scales,
                                      std::string& message)
{
    // The mask keeps the index within the sixteen addresses.
    const AxisScale& s = scales[static_cast<std::size_t>(address & 0x0F)];
    // A resolution no stage stands behind would move the stage by a guess.
    if (!s.known) {
        message = fill(kNoStageForAddress, addressName(static_cast<std::uint8_t>(address)));
        return std::nullopt;
    }
    const PulseCount p = pulseCountFor(travel, s.resolution, s.aperture);
    message = pulseCountMessage(p);
    if (!message.empty()) return std::nullopt;
    return p.value;
}

bool readInt(const std::string& t, std::int64_t lo, std::int64_t hi, std::int64_t& v,
             std::string& message)
{
    if (!parseInt(t, v)) {
        message = text(TxtNotInteger);
        return false;
    }
    if (v < lo || v > hi) {
        message = fill(text(TxtIntRange), std::to_string(lo), std::to_string(hi));
        return false;
    }
    return true;
}

ProgramEdit oneSplice(std::size_t pos, std::vector<ProgramStep> removed,
                      std::vector<ProgramStep> inserted, std::size_t selectFirst,
                      std::size_t selectCount)
{
    ProgramEdit e;
    e.splices.push_back({pos, std::move(removed), std::move(inserted)});
    e.selectFirst = selectFirst;
    e.selectCount = selectCount;
    return e;
}

}  // namespace

// The records start at @1 in place 0, while the scales are indexed by the address itself, so place
// 0 of the scales stays unknown.
AxisScales axisScales(const AddressRecords& records)
{
    AxisScales scales{};
    for (int a = 1; a <= 15; ++a) {
        const AddressRecord& r = records[static_cast<std::size_t>(a - 1)];
        AxisScale& s = scales[static_cast<std::size_t>(a)];
        s.exactResolution = r.resolution;
        // The move count is computed from the float value; the exact one is kept beside it.
        s.resolution = toFloat(r.resolution);
        s.aperture = r.stageType == StageKvt8820;
        s.known = validStageType(r.stageType);
        // A stored custom unit goes before the one in the stage table. When neither branch
        // applies, the unit stays empty.
        if (r.stageType == StageOthers && r.custom.stored)
            s.unit = r.custom.unit;
        else if (validStageType(r.stageType))
            s.unit = stageRows()[static_cast<std::size_t>(r.stageType)].unit;
    }
    return scales;
}

// Each position refers to the list as the splices before it have left it, so their order matters.
// Only the number of removed steps is used here, not their content: the list must be the one the
// edit was made for.
void applyEdit(std::vector<ProgramStep>& steps, const ProgramEdit& e)
{
    for (const Splice& s : e.splices) {
        const auto at = steps.begin() + static_cast<std::ptrdiff_t>(s.pos);
        steps.erase(at, at + static_cast<std::ptrdiff_t>(s.removed.size()));
        // The iterator is taken again, since erasing has invalidated the earlier one.
        steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(s.pos), s.inserted.begin(),
                     s.inserted.end());
    }
}

// Undoes the splices last to first with the two sides exchanged, on a list that is just as
// applyEdit left it. If rows 5 and then 2 were removed, row 2 goes back first, which makes
// position 5 right again.
void revertEdit(std::vector<ProgramStep>& steps, const ProgramEdit& e)
{
    for (auto it = e.splices.rbegin(); it != e.splices.rend(); ++it) {
        const auto at = steps.begin() + static_cast<std::ptrdiff_t>(it->pos);
        steps.erase(at, at + static_cast<std::ptrdiff_t>(it->inserted.size()));
        steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(it->pos), it->removed.begin(),
                     it->removed.end());
    }
}

// The result is a step index, not a group number: a broken second group in Sync2 gives 2.
std::optional<std::size_t> firstBrokenGroup(const std::vector<ProgramStep>& steps, RunMode mode)
{
    std::optional<std::size_t> first;
    brokenGroups(steps, mode, &first);
    return first;
}

// Changes one field on a copy of the step, along with whatever depends on it: the pulse count
// follows the travel and the address, the travel's sign follows the direction. In a synchronized
// mode a new address is also subject to the group check, so turning @1 @2 into @2 @2 is refused.
EditOutcome editField(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t row,
                      StepField field, const std::string& text, const AxisScales& scales)
{
    if (row >= steps.size()) return {};
    const ProgramStep old = steps[row];
    ProgramStep s = old;
    std::string message;
    const double magnitude = std::fabs(old.signedTravel);
    switch (field) {
    case StepField::Address: {
        std::int64_t v = 0;
        if (!readInt(text, 1, 15, v, message)) return refuse(message);
        if (mode != RunMode::Sequential && v > groupSize(mode)) return refuse(syncAddressMessage(mode));
        s.address = static_cast<std::uint8_t>(v);
        // The travel stays what was typed; the new axis needs its own count.
        const auto pulses = pulsesAt(magnitude, static_cast<int>(v), scales, message);
        if (!pulses) return refuse(message);
        s.setPulseValue(*pulses);
        break;
    }
    case StepField::Direction: {
        std::int64_t v = 0;
        if (text == kDirectionRemote)
            v = 0;
        else if (text == kDirectionLocal)
            v = 1;
        else if (!readInt(text, 0, 1, v, message))
            return refuse(message);
        s.direction = static_cast<std::uint8_t>(v);
        // Direction 1 is kept as a negative travel. The pulse count holds no sign and stays as it
        // is.
        s.signedTravel = v == 1 ? -magnitude : magnitude;
        break;
    }
    case StepField::Speed: {
        std::int64_t v = 0;
        if (!readInt(text, 1, SpeedTable::kMaxIndex, v, message)) return refuse(message);
        s.speedIndex = static_cast<std::uint8_t>(v);
        break;
    }
    case StepField::Travel: {
        double v = 0;
        // The parameter `text` hides the function of that name here, hence the qualified call.
        if (!parseDouble(text, v) || !std::isfinite(v)) return refuse(kvt::text(TxtNotNumber));
        // The value typed is a magnitude; a minus sign is refused, because the direction field
        // decides the sign.
        if (v < 0 || v > kMaxTravel)
            return refuse(fill(kvt::text(TxtNumRange), formatDouble(0), formatDouble(kMaxTravel)));
        const auto pulses = pulsesAt(v, old.address, scales, message);
        if (!pulses) return refuse(message);
        s.setPulseValue(*pulses);
        s.signedTravel = old.direction == 1 ? -v : v;
        break;
    }
    case StepField::Delay: {
        // A synchronized group starts together; its steps wait for nothing.
        if (mode != RunMode::Sequential) return refuse(kSyncNoDelay);
        std::int64_t v = 0;
        if (!readInt(text, 0, kMaxDelay, v, message)) return refuse(message);
        s.delayMs = static_cast<std::int32_t>(v);
        break;
    }
    }
    // Typing the same value again produces no edit.
    if (s == old) return {};
    return checked(steps, mode, oneSplice(row, {old}, {s}, row, 1));
}

// Beyond the end, the position means the end. A synchronized mode takes one step at a time: at the
// end it may only fill the group being written, and further up the step must pass the group check
// with everything behind it moved by one.
EditOutcome insertSteps(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t pos,
                        const ProgramStep& step, int copies)
{
    pos = std::min(pos, steps.size());
    if (mode != RunMode::Sequential) {
        const int n = groupSize(mode);
        if (std::string why = syncAddMessage(mode, step.address, copies); !why.empty())
            return refuse(why);
        // At the end it is the adding's check, with its message.
        if (pos == steps.size()) {
            const std::size_t count = steps.size();
            std::array<int, 5> written{};
            // Starts at the first step of the unfinished group: with 7 steps in groups of three,
            // at index 6. When the last group is full the loop does not run, and the new step may
            // have any address of the group.
            for (std::size_t i = count - count % static_cast<std::size_t>(n); i < count; ++i)
                if (steps[i].address >= 1 && steps[i].address <= n) written[steps[i].address] = 1;
            if (written[step.address]) return refuse(groupWrittenMessage(written, n, step.address));
        }
        copies = 1;
    }
    copies = std::max(copies, 1);
    return checked(steps, mode,
                   oneSplice(pos, {}, std::vector<ProgramStep>(static_cast<std::size_t>(copies), step),
                             pos, static_cast<std::size_t>(copies)));
}

EditOutcome removeSteps(const std::vector<ProgramStep>& steps, RunMode mode,
                        std::vector<std::size_t> rows)
{
    std::sort(rows.begin(), rows.end());
    // The rows may come unsorted and repeated; finding adjacent runs needs them ascending and
    // distinct, and the sort also puts those past the end last, where they are dropped.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    while (!rows.empty() && rows.back() >= steps.size()) rows.pop_back();
    if (rows.empty()) return {};
    ProgramEdit e;
    // From the last run of adjacent rows to the first, so that each position
    // still holds when its splice is applied.
    std::size_t end = rows.size();
    // Rows 1, 2 and 5 become two splices: one step at 5, then two steps at 1.
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] + 1 == rows[begin]) --begin;
        const std::size_t pos = rows[begin];
        const std::size_t n = end - begin;
        e.splices.push_back({pos,
                             std::vector<ProgramStep>(steps.begin() + static_cast<std::ptrdiff_t>(pos),
                                                      steps.begin() + static_cast<std::ptrdiff_t>(pos + n)),
                             {}});
        end = begin;
    }
    // The row now where the first removed one was, or the new last row.
    const std::size_t left = steps.size() - rows.size();
    // Removing the last two of six rows leaves four, so the selection falls on index 3; an emptied
    // list selects nothing.
    e.selectFirst = left == 0 ? 0 : std::min(rows.front(), left - 1);
    e.selectCount = left == 0 ? 0 : 1;
    return checked(steps, mode, std::move(e));
}

// Moves the rows first..last, both included, one place up or down. In a synchronized mode a block
// that is not made of whole groups still moves by one step, and the group check then lets through
// only what keeps the groups, such as two members of one group changing places.
EditOutcome moveSteps(const std::vector<ProgramStep>& steps, RunMode mode, std::size_t first,
                      std::size_t last, bool up)
{
    if (first > last || last >= steps.size()) return {};
    const std::size_t count = last - first + 1;
    std::size_t by = 1;
    const std::size_t n = static_cast<std::size_t>(groupSize(mode));
    // Whole groups move past whole groups.
    if (n > 1 && first % n == 0 && count % n == 0) by = n;
    // Without room for the whole shift nothing happens. A block of whole groups therefore does not
    // move down past an incomplete last group.
    if (up ? first < by : last + by >= steps.size()) return {};
    // The splice covers the block and the `by` steps it passes, and nothing else.
    const std::size_t pos = up ? first - by : first;
    const auto b = steps.begin();
    std::vector<ProgramStep> removed(b + static_cast<std::ptrdiff_t>(pos),
                                     b + static_cast<std::ptrdiff_t>(pos + count + by));
    std::vector<ProgramStep> inserted = removed;
    // Moving B C up past A turns A B C into B C A by rotating one place; moving them down again
    // rotates by the block's length, two. The selection stays on the moved block.
    if (up)
        std::rotate(inserted.begin(), inserted.begin() + static_cast<std::ptrdiff_t>(by), inserted.end());
    else
        std::rotate(inserted.begin(), inserted.begin() + static_cast<std::ptrdiff_t>(count), inserted.end());
    return checked(steps, mode,
                   oneSplice(pos, std::move(removed), std::move(inserted), up ? first - by : first + by,
                             count));
}

}  // namespace kvt
