/*
 * Tracks how far each address's position can be relied on, turns that state into display text, and
 * stores positions and travel limits in the profile. restorePositions fills the records at
 * start-up and notes the stage type and resolution each sum belongs to; followSettings compares
 * against that note afterwards, so the stage settings must already be in the records when
 * restorePositions runs. In between, the mark and move functions change trust, doubt and range
 * together. keepPositions writes the result back, with the clean mark last.
 */
#include "stage/axis_position.h"

#include <cmath>

#include "base/numbers.h"
#include "base/texts.h"
#include "stage/address_records.h"
#include "stage/profile.h"

namespace kvt {

namespace {

// The entry is the zero-based index into the records, so the first one reads "Min0", "Position0"
// and so on.
std::string key(const char* name, int entry)
{
    return name + std::to_string(entry);
}

std::optional<double> readNumber(Profile& profile, const char* section, const std::string& k)
{
    double v = 0;
    // Text that parses to infinity or NaN counts as absent, so callers get a finite number or
    // nothing.
    if (parseDouble(profile.readText(section, k, ""), v) && std::isfinite(v)) return v;
    return std::nullopt;
}

// The profile keeps six decimals: a resolution read back or computed again
// from the same microsteps is the same resolution.
bool sameResolution(double a, double b)
{
    // 5e-7 is the most that rounding to six decimals can shift a value: 0.0003125 kept as 0.000313
    // is off by just that. The relative part absorbs floating-point noise on top of it and takes
    // over for large values.
    return std::fabs(a - b) <= 5e-7 + 1e-9 * std::fmax(std::fabs(a), std::fabs(b));
}

std::string withUnit(double v, const std::string& unit)
{
    return formatDouble(v) + (unit.empty() ? "" : " " + unit);
}

// "lo hi" with lo <= hi, both finite; anything else is no range.
std::optional<PositionRange> readRange(Profile& profile, int entry)
{
    const std::string t = profile.readText(kPositionsSection, key("Range", entry), "");
    const auto space = t.find(' ');
    if (space == std::string::npos) return std::nullopt;
    double lo = 0, hi = 0;
    if (!parseDouble(t.substr(0, space), lo) || !parseDouble(t.substr(space + 1), hi) ||
        !std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
        return std::nullopt;
    return PositionRange{lo, hi};
}

}  // namespace

bool validLimits(const TravelLimits& l)
{
    // Finiteness has to be tested separately: a comparison with NaN is false, so the order test
    // below would let one through.
    if ((l.min && !std::isfinite(*l.min)) || (l.max && !std::isfinite(*l.max))) return false;
    return !(l.min && l.max && *l.min > *l.max);
}

int beyondLimit(const TravelLimits& l, double position)
{
    // The slack grows with the limit but is at least 1e-9. For a limit of 50 it is 5e-8, so
    // 50.00000004 still counts as inside and 50.0000001 as beyond.
    const auto slack = [](double limit) { return 1e-9 * std::fmax(1.0, std::fabs(limit)); };
    if (l.max && position > *l.max + slack(*l.max)) return 1;
    if (l.min && position < *l.min - slack(*l.min)) return -1;
    return 0;
}

// The position itself stays as the best guess. Because the range is cleared here, a caller that
// has one must assign it after this call.
void markUnknown(AddressRecord& r, PositionDoubt why)
{
    r.trust = PositionTrust::Unknown;
    r.doubt = why;
    r.range.reset();
    r.journaled = false;
}

// The doubt keeps its old value; it has meaning only while the trust is Unknown.
void markKnown(AddressRecord& r, double position)
{
    r.position = position;
    r.trust = PositionTrust::Known;
    r.range.reset();
    r.journaled = false;
}

// The trust is left alone: a known position stays known and an unknown one stays unknown. The
// travel is signed, and the range shifts without changing its width.
void moveBy(AddressRecord& r, double travel)
{
    r.learned = true;  // it moved: the positions table lists it from now on
    r.position += travel;
    if (r.range) {
        r.range->lo += travel;
        r.range->hi += travel;
    }
}

void followSettings(AddressRecords& records)
{
    for (AddressRecord& r : records) {
        // Skipping leaves the noted resolution as it was, so a series of tiny changes is measured
        // against the first value and cannot creep past the tolerance.
        if (r.stageType == r.summedStageType && sameResolution(r.resolution, r.summedResolution))
            continue;
        // A record that is already unknown keeps its earlier doubt and its range.
        if (r.trust != PositionTrust::Unknown) markUnknown(r, PositionDoubt::StageChanged);
        // Noted even when the record was unknown already. Otherwise a position zeroed after the
        // change would be made unknown again by the next call.
        r.summedStageType = r.stageType;
        r.summedResolution = r.resolution;
    }
}

bool confirmRestored(AddressRecord& r)
{
    if (r.trust != PositionTrust::Restored) return false;
    r.trust = PositionTrust::Known;
    r.journaled = false;
    return true;
}

std::string trustNote(const AddressRecord& r)
{
    switch (r.trust) {
        case PositionTrust::Known:
            return {};
        case PositionTrust::Restored:
            return r.journaled ? kPositionJournaledNote.str() : kPositionRestoredNote.str();
        case PositionTrust::Unknown:
            break;
    }
    const std::string note = doubtText(r.doubt);
    const std::string range = rangeText(r);
    return range.empty() ? note : fill(kPositionBetweenNote, note, range);
}

std::string rangeText(const AddressRecord& r)
{
    if (!r.range) return {};
    const std::string unit = unitOf(r);
    return fill(kPositionBetween, withUnit(r.range->lo, unit), withUnit(r.range->hi, unit));
}

std::string doubtText(PositionDoubt doubt)
{
    switch (doubt) {
        case PositionDoubt::NotReferenced: return kDoubtNotReferenced;
        case PositionDoubt::EndNotSeen: return kDoubtEndNotSeen;
        case PositionDoubt::PortLost: return kDoubtPortLost;
        case PositionDoubt::Interrupted: return kDoubtInterrupted;
        case PositionDoubt::StageChanged: return kDoubtStageChanged;
        case PositionDoubt::Restarted: return kDoubtRestarted;
        case PositionDoubt::UncleanEnd: return kDoubtUncleanEnd;
        case PositionDoubt::MovedAtEnd: return kDoubtMovedAtEnd;
    }
    return {};
}

// These words are also the stored form in the profile and in the journal; restorePositions and the
// journal reader compare against them literally.
const char* trustWord(PositionTrust t)
{
    switch (t) {
        case PositionTrust::Known: return "known";
        case PositionTrust::Restored: return "restored";
        case PositionTrust::Unknown: break;
    }
    return "unknown";
}

std::string limitsText(const TravelLimits& l, const std::string& unit)
{
    // With both limits the unit appears once, after the upper one.
    if (l.min && l.max) return fill(kLimitsBoth, formatDouble(*l.min), withUnit(*l.max, unit));
    if (l.max) return fill(kLimitUpper, withUnit(*l.max, unit));
    if (l.min) return fill(kLimitLower, withUnit(*l.min, unit));
    return {};
}

void loadLimits(AddressRecords& records, Profile& profile)
{
    for (int i = 0; i < AddressRecords::kCount; ++i) {
        TravelLimits l;
        l.min = readNumber(profile, kLimitsSection, key("Min", i));
        l.max = readNumber(profile, kLimitsSection, key("Max", i));
        // A hand-edited pair that makes no range is not half taken.
        records[static_cast<std::size_t>(i)].limits = validLimits(l) ? l : TravelLimits{};
    }
}

void saveLimits(int entry, const TravelLimits& l, Profile& profile)
{
    // A missing limit is written as empty text, so that a number stored earlier does not survive
    // its removal.
    profile.writeText(kLimitsSection, key("Min", entry), l.min ? exactNumber(*l.min) : "");
    profile.writeText(kLimitsSection, key("Max", entry), l.max ? exactNumber(*l.max) : "");
    profile.flush();
}

bool restorePositions(AddressRecords& records, Profile& profile)
{
    // A missing mark reads as 0 and so counts as an unclean end.
    const bool clean = profile.readInt(kPositionsSection, kCleanShutdownKey, 0) == 1;
    for (int i = 0; i < AddressRecords::kCount; ++i) {
        AddressRecord& r = records[static_cast<std::size_t>(i)];
        // Done before any early exit, so that an address without a stored position also has a
        // basis for followSettings.
        r.summedStageType = r.stageType;
        r.summedResolution = r.resolution;
        const auto position = readNumber(profile, kPositionsSection, key("Position", i));
        if (!position) continue;
        if (!clean) {
            // The stored number is not taken over here; the record keeps the position it had.
            markUnknown(r, PositionDoubt::UncleanEnd);
            continue;
        }
        // A position summed in another unit means nothing in this one.
        const std::string state = profile.readText(kPositionsSection, key("State", i), "");
        if (profile.readText(kPositionsSection, key("Unit", i), "") != unitOf(r) ||
            (state != "known" && state != "restored" && state != "unknown")) {
            markUnknown(r, PositionDoubt::StageChanged);
            continue;
        }
        // An unknown one is still the best guess there is.
        r.position = *position;
        // A stored "known" comes back only as restored, and a stored "restored" stays so until
        // confirmRestored or a new reference.
        r.trust = state == "unknown" ? PositionTrust::Unknown : PositionTrust::Restored;
        if (r.trust == PositionTrust::Unknown) r.range = readRange(profile, i);
    }
    // Taken away at once: a crash from here on leaves no mark. Without one
    // there is nothing to take away, and no file is made.
    if (clean) {
        profile.writeText(kPositionsSection, kCleanShutdownKey, "0");
        profile.flush();
    }
    return clean;
}

void keepPositions(const AddressRecords& records, Profile& profile)
{
    for (int i = 0; i < AddressRecords::kCount; ++i) {
        const AddressRecord& r = records[static_cast<std::size_t>(i)];
        // A stored entry is always written over: one left from before a crash
        // would come back as restored.
        const bool stored = !profile.readText(kPositionsSection, key("Position", i), "").empty();
        // Skips an address that has no stored entry, never moved, and is unknown at 0: there is
        // nothing to tell about it. One of these being otherwise is enough to write the entry.
        if (!stored && !r.learned && r.trust == PositionTrust::Unknown && r.position == 0) continue;
        profile.writeText(kPositionsSection, key("Position", i), exactNumber(r.position));
        profile.writeText(kPositionsSection, key("Unit", i), unitOf(r));
        profile.writeText(kPositionsSection, key("State", i), trustWord(r.trust));
        // Written over like the rest: an old range would come back with a later position.
        const bool ranged = r.trust == PositionTrust::Unknown && r.range;
        // The key is touched only to store a range or to blank an old one, so an address that
        // never had a range gets no empty key.
        if (ranged || !profile.readText(kPositionsSection, key("Range", i), "").empty())
            profile.writeText(kPositionsSection, key("Range", i),
                              ranged ? exactNumber(r.range->lo) + " " + exactNumber(r.range->hi) : "");
    }
    // Comes last, because the mark vouches for all the entries above it.
    profile.writeText(kPositionsSection, kCleanShutdownKey, "1");
}

}  // namespace kvt
