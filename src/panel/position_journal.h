#pragma once
// The positions journal as the panel keeps it: before a move's first frame a
// durable record of where each moving address is and where it is going;
// after every event, each address whose position or trust changed; at a
// clean shutdown, the mark. Read back at start-up after an unclean end.
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panel/move_ends.h"
#include "stage/journal_records.h"

namespace kvt {

class AddressRecords;
class JournalStore;
class Screen;

// Past this many bytes appended, the journal is replaced by its newest
// record per address.
inline constexpr std::size_t kJournalCompactBytes = 64 * 1024;

class PositionJournal final : public MoveIntents {
public:
    PositionJournal(AddressRecords& records, Screen& screen) : records_(records), screen_(screen) {}

    // Before start-up: the journal's store and what it held, or none and why
    // (`problem`, also said when the content was not read).
    void attach(JournalStore* store, std::string content, std::string problem);
    // Start-up, after the profile's positions (`clean`: the profile says the
    // last session ended cleanly). Unless both say so, the journal decides
    // each address; then it is replaced by one record per address.
    void start(bool clean);
    // After every event: each address whose record changed, but one whose
    // move is still under way, is appended and made durable.
    void follow(const std::function<bool(int)>& underWay);
    std::optional<std::string> moving(const std::vector<MoveIntent>& moves) override;
    // Clean shutdown, after the positions were kept: every change, then the mark.
    void close();

    bool active() const { return store_ != nullptr; }
    // For the operator at start-up: why there is no journal, or why it told
    // nothing; empty when all is well.
    const std::string& startNote() const { return note_; }

private:
    // Appends `bytes` and syncs (or compacts). Nothing when all is well or
    // the journal could be given up; else why it is stale.
    std::optional<std::string> write(const std::string& bytes);
    // The journal is emptied and given up, or, when even that fails, stale
    // (returned): no move goes out. The note says which.
    std::optional<std::string> giveUp(const std::string& why);
    std::string changes(const std::function<bool(int)>& underWay);
    std::string compacted() const;

    AddressRecords& records_;
    Screen& screen_;
    JournalStore* store_ = nullptr;
    std::string content_;
    std::string note_;
    std::size_t appended_ = 0;
    // Stale and could not be emptied: no move may go out.
    std::optional<std::string> stale_;
    std::array<std::optional<JournalRecord>, 16> last_;  // as the journal has it, by address
};

}  // namespace kvt
