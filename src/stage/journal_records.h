#pragma once
// The records of the positions journal: where each address was and where it
// was going before a move went out, and where it stood after, one line each
// with its checksum; and what the journal says after an unclean end.
//
// A line is "KVTJ <version> <kind> ... <crc32>" with the checksum over all
// that comes before it. A power cut can tear only the last line: whatever
// comes before a record that made it to the disk made it too, since every
// record that a frame depends on is synced before the frame goes out.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "stage/axis_position.h"

namespace kvt {

class AddressRecords;
struct AddressRecord;

inline constexpr int kJournalVersion = 1;

struct JournalRecord {
    enum class Kind : std::uint8_t {
        Moving,    // a move went out: it lies in `range`, is going to `position`
        Position,  // where it stands, and how far that is vouched for
        Clean,     // the session ended cleanly (no address)
    };
    Kind kind = Kind::Position;
    int address = 0;      // 1..15
    double position = 0;  // where it stands, or the planned end of a move
    std::string unit;
    PositionTrust trust = PositionTrust::Unknown;        // a position's
    PositionDoubt doubt = PositionDoubt::NotReferenced;  // an unknown position's
    std::optional<PositionRange> range;
    double before = 0;  // a move's start, for whoever reads the file
    std::string cause;  // what started a move ("run step 3 of 12", "client local-1: jog")
    bool operator==(const JournalRecord&) const = default;
};

// One line, ending with '\n'.
std::string encodeRecord(const JournalRecord& r);
// `body` ("KVTJ 1 P ...") with its checksum and the line's end.
std::string sealedLine(const std::string& body);

struct JournalReading {
    std::array<std::optional<JournalRecord>, 16> newest;  // by address; [0] unused
    bool any = false;    // a whole record was read
    bool clean = false;  // the newest whole record is a clean end
    // Something other than a torn last line: nothing of the journal is taken.
    std::string problem;
};

// Whole records in order; a torn last line is left out. A bad line with
// whole records after it, or a record of a later version, takes nothing.
JournalReading readJournal(std::string_view content);

// The record of where `r` stands now.
JournalRecord positionRecord(int address, const AddressRecord& r);

// A move of `travel` (a stage reset's ends at 0) from where `r` stands now:
// where it will lie until its end is seen.
JournalRecord movingRecord(int address, const AddressRecord& r, double travel, bool reset,
                           const std::string& cause);

// Start-up after an unclean end: each address as its newest record says. An
// end comes back restored (unknown in another unit), a move under way comes
// back unknown with its range; an address the journal does not name comes
// back unknown.
void restoreFromJournal(AddressRecords& records, const JournalReading& reading);

}  // namespace kvt
