/*
 * Keeps the per-address records in step with the profile and resets them. Loading checks each
 * stored value by itself and falls back to a default, so one bad entry does not spoil the rest.
 * Saving leaves out what was never chosen or measured, which keeps "unknown" distinct from a
 * default at the next start. Positions and controller settings are not written here.
 */
#include "stage/address_records.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <utility>

#include "base/numbers.h"

namespace kvt {

namespace {

constexpr double kDefaultResolution = 0.001;

// Shortest text that reads back as the same number.
template <class T>
std::string exactText(T v)
{
    // to_chars adds no terminator, so the string ends at r.ptr. T matters: the float 0.9 gives
    // "0.9", but widened to double it would give 0.8999999761581421.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// On failure `out` is left untouched, which lets callers keep their start value.
bool readPositive(Profile& profile, const std::string& section, const char* key, double& out)
{
    double v = 0;
    if (!parseDouble(profile.readText(section, key, ""), v) || !std::isfinite(v) || v <= 0)
        return false;
    out = v;
    return true;
}

// Doubles below this round to a finite float; the shortest text of the
// largest float (3.4028235e+38, as saved) lies above it as a double.
constexpr double kFloatRoundsFinite = static_cast<double>(FLT_MAX) + 0x1p103;

// A hand-edited value that is not a positive float keeps the start value.
void readMechanics(Profile& profile, const std::string& section, const char* key, float& field)
{
    double v = 0;
    // The bound is strict because a value exactly on it would round to infinity. fmin then brings
    // values just above FLT_MAX, such as 3.4028235e+38, back into range before the cast.
    if (readPositive(profile, section, key, v) && v < kFloatRoundsFinite)
        field = static_cast<float>(std::fmin(v, FLT_MAX));
}

CustomStageRecord loadCustom(Profile& profile, int entry)
{
    CustomStageRecord c;
    const std::string section = customSection(entry);
    // A missing kind reads as -1, outside 0..2, so the section is refused and the record stays at
    // its defaults with stored false.
    const int kind = profile.readInt(section, kCustomKindKey, -1);
    double base = 0;
    // Without its base resolution the section cannot give the row back.
    if (kind < 0 || kind > 2 || !readPositive(profile, section, kCustomBaseKey, base)) return c;
    c.stored = true;
    c.kind = kind;
    c.baseResolution = base;
    // Unlike kind and base resolution, a bad value here does not reject the section; that field
    // keeps its default.
    readMechanics(profile, section, kCustomStepAngleKey, c.stepAngle);
    readMechanics(profile, section, kCustomLeadKey, c.lead);
    readMechanics(profile, section, kCustomGearRatioKey, c.gearRatio);
    c.unit = profile.readText(section, kCustomUnitKey, kind == 1 ? "deg" : "mm");
    return c;
}

void saveCustom(Profile& profile, int entry, const CustomStageRecord& c)
{
    const std::string section = customSection(entry);
    profile.writeText(section, kCustomKindKey, std::to_string(c.kind));
    profile.writeText(section, kCustomStepAngleKey, exactText(c.stepAngle));
    profile.writeText(section, kCustomLeadKey, exactText(c.lead));
    profile.writeText(section, kCustomGearRatioKey, exactText(c.gearRatio));
    profile.writeText(section, kCustomUnitKey, c.unit);
    // Written exactly, not with six decimals like the row's resolution, so a base of 0.00000125
    // survives a restart.
    profile.writeText(section, kCustomBaseKey, exactText(c.baseResolution));
}

}  // namespace

PanelParameters AddressRecord::settings() const
{
    // Filled by position, so the order must match PanelParameters; takeSettings() goes by name.
    return {deviceAddressCode, controllerFlags, microstepCode, stepFactor, startSpeed, keySpeed};
}

void AddressRecord::takeSettings(const PanelParameters& p)
{
    deviceAddressCode = p.deviceAddressCode;
    controllerFlags = p.controllerFlags;
    microstepCode = p.microstepCode;
    stepFactor = p.stepFactor;
    startSpeed = p.startSpeed;
    keySpeed = p.keySpeed;
}

void resetAddressRecord(AddressRecord& r)
{
    // What must survive is set aside, the record is replaced whole, and the kept values are put
    // back. A field added to AddressRecord is therefore reset unless it appears in both halves.
    const double position = r.position;
    const PositionTrust trust = r.trust;
    const PositionDoubt doubt = r.doubt;
    const int summedType = r.summedStageType;
    const double summedRes = r.summedResolution;
    const TravelLimits limits = r.limits;
    CustomStageRecord custom = std::move(r.custom);
    const bool learned = r.learned;
    const double factor = r.timeFactor;
    const bool factorKnown = r.timeFactorKnown;
    std::string model = std::move(r.model);
    r = AddressRecord{};
    r.timeFactor = factor;
    r.timeFactorKnown = factorKnown;
    r.learned = learned;
    r.model = std::move(model);
    // Not the kNoStageType of a new record: a reset address counts as having a stage.
    r.stageType = StageOthers;
    r.resolution = kDefaultResolution;
    r.position = position;
    r.trust = trust;
    r.doubt = doubt;
    // This pair goes back with the position, which was summed in the old stage type and
    // resolution, not in those just set.
    r.summedStageType = summedType;
    r.summedResolution = summedRes;
    r.limits = limits;
    r.custom = std::move(custom);
}

std::string unitOf(const AddressRecord& r)
{
    // An "Others" row without stored mechanics takes its unit from the table like any other row.
    // The check below must precede the lookup, since the stage type serves as the index.
    if (r.stageType == StageOthers && r.custom.stored) return r.custom.unit;
    if (!validStageType(r.stageType)) return {};
    return stageRows()[static_cast<std::size_t>(r.stageType)].unit;
}

std::string stageTypeKey(int entry)
{
    // Numbered by entry, not by address: address 1 is stored under "KVT0".
    return "KVT" + std::to_string(entry);
}

std::string resolutionKey(int entry)
{
    return "BJMM" + std::to_string(entry);
}

std::string timeFactorKey(int entry)
{
    return "MoveTime" + std::to_string(entry);
}

std::string customSection(int entry)
{
    return "Others" + std::to_string(entry);
}

void AddressRecords::load(Profile& profile)
{
    for (int i = 0; i < kCount; ++i) {
        // Starts from a new record and replaces the whole entry, so position, trust and settings
        // held before the call are lost.
        AddressRecord r;
        // A hand-edited row is never used as an index.
        const int row = profile.readInt(kStageTypeSection, stageTypeKey(i), kNoStageType);
        r.stageType = validStageType(row) ? row : kNoStageType;
        double res = 0;
        const std::string text = profile.readText(kResolutionSection, resolutionKey(i), "0.001");
        r.resolution = parseDouble(text, res) && res > 0 ? res : kDefaultResolution;
        r.custom = loadCustom(profile, i);
        double f = 0;
        // The known flag is set just for a plausible factor; otherwise save() would write the
        // default 1 over the stored text.
        if (parseDouble(profile.readText(kTimeFactorSection, timeFactorKey(i), ""), f) &&
            TimeFactors::plausible(f)) {
            r.timeFactor = f;
            r.timeFactorKnown = true;
        }
        entries_[static_cast<std::size_t>(i)] = r;
    }
}

void AddressRecords::save(Profile& profile) const
{
    for (int i = 0; i < kCount; ++i) {
        const AddressRecord& r = entries_[static_cast<std::size_t>(i)];
        // No row is written for a stage never chosen: it stays unchosen next time.
        if (validStageType(r.stageType))
            profile.writeText(kStageTypeSection, stageTypeKey(i), std::to_string(r.stageType));
        profile.writeText(kResolutionSection, resolutionKey(i), fixedText(r.resolution, 6));
        // Saved whichever row is selected now, so the mechanics are still there when "Others" is
        // chosen again.
        if (r.custom.stored) saveCustom(profile, i, r.custom);
        if (r.timeFactorKnown)
            profile.writeText(kTimeFactorSection, timeFactorKey(i), exactText(r.timeFactor));
    }
}

TimeFactors AddressRecords::timeFactors() const
{
    TimeFactors f;
    // Indexed by address, one above the entry: entry 0 fills place 1. The sixteenth entry has no
    // address and is passed over, and an implausible factor leaves the default in place.
    for (int a = 1; a <= kAddresses; ++a) {
        const AddressRecord& r = entries_[static_cast<std::size_t>(a - 1)];
        if (TimeFactors::plausible(r.timeFactor)) f.byAddress[static_cast<std::size_t>(a)] = r.timeFactor;
    }
    return f;
}

}  // namespace kvt
