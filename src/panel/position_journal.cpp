#include "panel/position_journal.h"

#include <utility>

#include "base/journal_store.h"
#include "base/screen.h"
#include "base/texts.h"
#include "stage/address_records.h"

namespace kvt {

void PositionJournal::attach(JournalStore* store, std::string content, std::string problem)
{
    store_ = store;
    content_ = std::move(content);
    if (!problem.empty()) note_ = fill(store ? kJournalNotRead : kJournalNotUsed, problem);
}

void PositionJournal::start(bool clean)
{
    if (!store_) return;
    const JournalReading reading = readJournal(content_);
    content_.clear();
    content_.shrink_to_fit();
    if (!reading.problem.empty()) {
        if (note_.empty()) note_ = fill(kJournalNotRead, reading.problem);
        // Nothing of it is taken: whatever the profile restored is older.
        if (!clean) restoreFromJournal(records_, JournalReading{});
    } else if (!(clean && (reading.clean || !reading.any)) && reading.any) {
        restoreFromJournal(records_, reading);
    }
    for (int a = 1; a <= AddressRecords::kAddresses; ++a)
        last_[static_cast<std::size_t>(a)] = positionRecord(a, records_.ofAddress(a));
    // One record per address from here on, whatever the file held.
    if (const auto failed = store_->replace(compacted())) giveUp(*failed);
}

std::string PositionJournal::compacted() const
{
    std::string all;
    for (const auto& r : last_)
        if (r) all += encodeRecord(*r);
    return all;
}

std::string PositionJournal::changes(const std::function<bool(int)>& underWay)
{
    std::string bytes;
    for (int a = 1; a <= AddressRecords::kAddresses; ++a) {
        // Its move's record stands until the move is seen to end or is lost.
        if (underWay && underWay(a)) continue;
        JournalRecord now = positionRecord(a, records_.ofAddress(a));
        auto& last = last_[static_cast<std::size_t>(a)];
        if (last && *last == now) continue;
        bytes += encodeRecord(now);
        last = std::move(now);
    }
    return bytes;
}

std::optional<std::string> PositionJournal::write(const std::string& bytes)
{
    if (stale_) return stale_;
    if (!store_ || bytes.empty()) return std::nullopt;
    std::optional<std::string> failed;
    if (appended_ + bytes.size() > kJournalCompactBytes) {
        // The newest record per address already holds what these bytes say.
        failed = store_->replace(compacted());
        if (!failed) appended_ = 0;
    } else {
        failed = store_->append(bytes);
        if (!failed) failed = store_->sync();
        if (!failed) appended_ += bytes.size();
    }
    if (!failed) return std::nullopt;
    return giveUp(*failed);
}

std::optional<std::string> PositionJournal::giveUp(const std::string& why)
{
    // What it holds would be out of date from here on: better nothing at all.
    if (store_->replace({})) {
        stale_ = fill(kJournalStale, why);
        note_ = *stale_;
        return stale_;
    }
    store_ = nullptr;
    note_ = fill(kJournalFailed, why);
    return std::nullopt;
}

void PositionJournal::follow(const std::function<bool(int)>& underWay)
{
    if (!store_ || stale_) return;
    const std::string bytes = changes(underWay);
    if (bytes.empty()) return;
    if (write(bytes) || !store_) screen_.message(note_);
}

std::optional<std::string> PositionJournal::moving(const std::vector<MoveIntent>& moves)
{
    if (stale_) return stale_;
    if (!store_) return std::nullopt;
    // Ends seen in this event go first: the file keeps the order things happened in.
    std::string bytes = changes({});
    for (const MoveIntent& m : moves) {
        if (m.address < 1 || m.address > AddressRecords::kAddresses) continue;
        JournalRecord r = movingRecord(m.address, records_.ofAddress(m.address), m.travel, m.reset, m.cause);
        bytes += encodeRecord(r);
        last_[m.address] = std::move(r);
    }
    if (const auto stale = write(bytes)) return stale;  // the run says why it ends
    if (!store_) screen_.message(note_);  // given up: the moves go out
    return std::nullopt;
}

void PositionJournal::close()
{
    if (!store_ || stale_) return;
    JournalRecord clean;
    clean.kind = JournalRecord::Kind::Clean;
    // Too late for a box: the next start-up finds the journal without its mark.
    write(changes({}) + encodeRecord(clean));
}

}  // namespace kvt
