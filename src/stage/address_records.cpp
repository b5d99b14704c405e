#include "stage/address_records.h"

#include "panel/panel.h"

namespace kvt {

namespace {

constexpr double kDefaultResolution = 0.001;

}  // namespace

void resetAddressRecord(AddressRecord& r)
{
    const double position = r.position;
    r = AddressRecord{};
    r.stageType = StageOthers;
    r.resolution = kDefaultResolution;
    r.position = position;
}

std::string stageTypeKey(int entry)
{
    return "KVT" + std::to_string(entry);
}

std::string resolutionKey(int entry)
{
    return "BJMM" + std::to_string(entry);
}

void AddressRecords::load(Profile& profile)
{
    for (int i = 0; i < kCount; ++i) {
        AddressRecord r;
        // A hand-edited row is never used as an index.
        const int row = profile.readInt(kStageTypeSection, stageTypeKey(i), StageKvt8820);
        r.stageType = validStageType(row) ? row : StageKvt8820;
        double res = 0;
        const std::string text = profile.readText(kResolutionSection, resolutionKey(i), "0.001");
        r.resolution = parseDouble(text, res) && res > 0 ? res : kDefaultResolution;
        entries_[static_cast<std::size_t>(i)] = r;
    }
}

void AddressRecords::save(Profile& profile) const
{
    for (int i = 0; i < kCount; ++i) {
        const AddressRecord& r = entries_[static_cast<std::size_t>(i)];
        profile.writeText(kStageTypeSection, stageTypeKey(i), std::to_string(r.stageType));
        profile.writeText(kResolutionSection, resolutionKey(i), fixedText(r.resolution, 6));
    }
}

}  // namespace kvt
