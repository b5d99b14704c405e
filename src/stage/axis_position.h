#pragma once
// How far the panel can vouch for each address's position, the travel limits
// of each address, and both kept in the profile.
//
// The controllers are open-loop: a position is the sum of the moves the panel
// saw end. It is known from a completed stage reset or a display zero (or an
// aperture's own reading) until something makes the sum a guess.
#include <cstdint>
#include <optional>
#include <string>

namespace kvt {

class AddressRecords;
class Profile;
struct AddressRecord;

enum class PositionTrust : std::uint8_t {
    Unknown,
    Known,
    Restored,  // kept from the last clean shutdown, not yet confirmed
};

// Why a position is unknown.
enum class PositionDoubt : std::uint8_t {
    NotReferenced,   // no stage reset or display zero since start-up
    EndNotSeen,      // a move's end did not come in time
    PortLost,        // the port closed or went away while it moved
    Interrupted,     // the program ended while it moved
    StageChanged,    // its stage type or resolution changed
    Restarted,       // its controller restarted while it moved
    UncleanEnd,      // the last session did not end cleanly
    MovedAtEnd,      // the last session ended unclean while it moved
};

// Where an unknown position lies for certain: a move that was under way when
// the last session ended went from one place towards another.
struct PositionRange {
    double lo = 0, hi = 0;
    bool operator==(const PositionRange&) const = default;
};

struct TravelLimits {
    std::optional<double> min, max;
    bool any() const { return min || max; }
    bool operator==(const TravelLimits&) const = default;
};

// Min above max, or a limit that is not a finite number, is no range.
bool validLimits(const TravelLimits& l);
// Where `position` is beyond a limit: +1 above max, -1 below min, 0 inside.
// A sum of typed travels may miss a limit by rounding only.
int beyondLimit(const TravelLimits& l, double position);

// Either drops what was known of where it lies.
void markUnknown(AddressRecord& r, PositionDoubt why);
void markKnown(AddressRecord& r, double position);
// A move of `travel` ended: the position and the range it lies in go with it.
void moveBy(AddressRecord& r, double travel);

// A stage type or resolution other than the one the position was summed in
// makes it unknown. Called after every event.
void followSettings(AddressRecords& records);

// The operator's word for a restored position: false when it is not one.
bool confirmRestored(AddressRecord& r);

// Why a position is unknown, or that it was restored, for the tooltip; empty
// for a known one. An unknown one with a range says where it lies.
std::string trustNote(const AddressRecord& r);
// Why a position is unknown.
std::string doubtText(PositionDoubt doubt);
// "2 mm 与 5 mm 之间"; empty without a range.
std::string rangeText(const AddressRecord& r);
// "known", "unknown", "restored" (stagectl's words).
const char* trustWord(PositionTrust t);
// "-5 ～ 50 mm", "上限 50 mm", "下限 -5 mm"; empty without limits.
std::string limitsText(const TravelLimits& l, const std::string& unit);

// Profile: each address's limits ([Limits] Min0/Max0 ..), written at once
// when set so that a crash does not lose them.
inline constexpr const char* kLimitsSection = "Limits";
inline constexpr const char* kPositionsSection = "Positions";
inline constexpr const char* kCleanShutdownKey = "CleanShutdown";
void loadLimits(AddressRecords& records, Profile& profile);
void saveLimits(int entry, const TravelLimits& l, Profile& profile);

// Start-up: after a clean shutdown the stored positions come back as
// restored (an unknown one as unknown, with its range); after any other end
// none comes back. The mark is then taken away until the next clean
// shutdown. True after a clean shutdown.
bool restorePositions(AddressRecords& records, Profile& profile);
// Clean shutdown: each position, its unit, trust and range, then the mark.
void keepPositions(const AddressRecords& records, Profile& profile);

}  // namespace kvt
