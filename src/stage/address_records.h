#pragma once
// The per-address records: stage type, resolution, the controller settings
// last read or written, and the position. Entry i belongs to address i + 1;
// entry 15 is never selected but is kept and saved like the others.
#include <array>
#include <cstddef>
#include <string>

#include "stage/profile.h"
#include "stage/stage_types.h"

namespace kvt {

struct AddressRecord {
    int stageType = StageKvt8820;
    double resolution = 0.001;
    int deviceAddressCode = -1;  // -1: the controller's settings were not read yet
    int controllerFlags = 0;
    MicrostepCode microstepCode = kDefaultMicrostepCode;
    int stepFactor = 150;
    int startSpeed = 14;
    int keySpeed = 17;
    double position = 0.0;
};

// Back to the reset values: the "Others" row and unread settings; the
// position is kept.
void resetAddressRecord(AddressRecord& r);

// Profile sections and keys of the stored stage type and resolution.
inline constexpr const char* kStageTypeSection = "KVT-XX";
inline constexpr const char* kResolutionSection = "BJMM";
std::string stageTypeKey(int entry);   // "KVT0".."KVT15"
std::string resolutionKey(int entry);  // "BJMM0".."BJMM15"

class AddressRecords {
public:
    static constexpr int kCount = 16;

    AddressRecord& operator[](std::size_t i) { return entries_.at(i); }
    const AddressRecord& operator[](std::size_t i) const { return entries_.at(i); }
    // The record of a bus address 1..15.
    AddressRecord& ofAddress(int address)
    {
        return entries_.at(static_cast<std::size_t>(address - 1));
    }

    // Start-up: every entry takes its start-up values and the stored row and
    // resolution. A row outside the list reads as the default row, a
    // resolution that is not a positive number as 0.001.
    void load(Profile& profile);
    // Shutdown: row with "%d", resolution with "%f" (six decimals).
    void save(Profile& profile) const;

    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

private:
    std::array<AddressRecord, kCount> entries_{};
};

}  // namespace kvt
