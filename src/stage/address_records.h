#pragma once
// The per-address records: stage type, resolution, the controller settings
// last read or written, and the position. Entry i belongs to address i + 1;
// entry 15 is never selected but is kept and saved like the others.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "base/panel_parameters.h"
#include "stage/axis_position.h"
#include "stage/profile.h"
#include "stage/stage_types.h"

namespace kvt {

// The mechanics behind an address's "Others" row, as the custom stage dialog
// confirmed them, so that the row means the same after a restart.
struct CustomStageRecord {
    bool stored = false;
    int kind = 0;  // 0 translation, 1 rotation, 2 typed
    float stepAngle = 0.9f;
    float lead = 8.0f;
    float gearRatio = 10.0f;
    std::string unit = "mm";
    double baseResolution = 0.001;  // unit per pulse at 20 microsteps
};

struct AddressRecord {
    int stageType = kNoStageType;
    double resolution = 0.001;
    int deviceAddressCode = -1;  // -1: the controller's settings were not read yet
    int controllerFlags = 0;
    MicrostepCode microstepCode = kDefaultMicrostepCode;
    int stepFactor = 150;
    int startSpeed = 14;
    int keySpeed = 17;
    double position = 0.0;
    PositionTrust trust = PositionTrust::Unknown;
    PositionDoubt doubt = PositionDoubt::NotReferenced;
    // Where an unknown position lies for certain, when that is known.
    std::optional<PositionRange> range;
    // Restored from the journal after an unclean end, not from a clean shutdown.
    bool journaled = false;
    // The stage type and resolution the position is summed in.
    int summedStageType = kNoStageType;
    double summedResolution = 0.001;
    TravelLimits limits;
    CustomStageRecord custom;
    // How many times longer than the model this address's moves take, as
    // timed on the line; known once measured or read back from the profile
    // (an unknown one is not written, so a stored value that could not be
    // read stays as it was).
    double timeFactor = 1.0;
    bool timeFactorKnown = false;
    // Since start-up: a controller answered here or moved (not saved).
    bool learned = false;
    std::string model;  // "KVT-7310" once its settings were read

    // The six controller settings, to and from the panel's form.
    PanelParameters settings() const;
    void takeSettings(const PanelParameters& p);
};

// Back to the reset values: the "Others" row and unread settings; the
// position and what vouches for it, the limits, the custom stage's mechanics,
// the time factor and what was learned are kept.
void resetAddressRecord(AddressRecord& r);

// The unit of its stage: the custom stage's, the row's, empty when none is chosen.
std::string unitOf(const AddressRecord& r);

// Profile sections and keys of the stored stage type and resolution.
inline constexpr const char* kStageTypeSection = "KVT-XX";
inline constexpr const char* kResolutionSection = "BJMM";
std::string stageTypeKey(int entry);   // "KVT0".."KVT15"
std::string resolutionKey(int entry);  // "BJMM0".."BJMM15"
// The time factor, only for entries whose factor is known.
inline constexpr const char* kTimeFactorSection = "MoveTime";
std::string timeFactorKey(int entry);  // "MoveTime0".."MoveTime15"
// The custom stage of entry i has a section of its own, "Others0".."Others15".
std::string customSection(int entry);
inline constexpr const char* kCustomKindKey = "Kind";
inline constexpr const char* kCustomStepAngleKey = "StepAngle";
inline constexpr const char* kCustomLeadKey = "Lead";
inline constexpr const char* kCustomGearRatioKey = "GearRatio";
inline constexpr const char* kCustomUnitKey = "Unit";
inline constexpr const char* kCustomBaseKey = "BaseResolution";

class AddressRecords {
public:
    static constexpr int kCount = 16;
    // Entries 0..14 belong to the addresses the address list offers.
    static constexpr int kAddresses = 15;
    static bool isListIndex(int index) { return index >= 0 && index < kAddresses; }

    AddressRecord& operator[](std::size_t i) { return entries_.at(i); }
    const AddressRecord& operator[](std::size_t i) const { return entries_.at(i); }
    // The record of a bus address 1..15.
    AddressRecord& ofAddress(int address)
    {
        return entries_.at(static_cast<std::size_t>(address - 1));
    }
    const AddressRecord& ofAddress(int address) const
    {
        return entries_.at(static_cast<std::size_t>(address - 1));
    }

    // Start-up: every entry takes its start-up values, the stored row and
    // resolution, and its custom stage when one was stored. A missing row or
    // one outside the list reads as no stage chosen, a resolution that is not
    // a positive number as 0.001; a custom section without a usable base
    // resolution is not taken; a time factor that is not a number in
    // TimeFactors' range is taken as 1 (and not written over).
    void load(Profile& profile);
    // Shutdown: row with "%d" (an address without a chosen stage writes none),
    // resolution with "%f" (six decimals), each stored custom stage, and
    // each known time factor.
    void save(Profile& profile) const;

    // The factors of addresses 1..15, for the estimate.
    TimeFactors timeFactors() const;

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

private:
    std::array<AddressRecord, kCount> entries_{};
};

}  // namespace kvt
