#pragma once
// The positions journal's file, beside the profile and owner-only. One
// process writes it at a time: the line's owner holds a lock on a file of its
// own beside it until it ends (the system drops the lock of a killed one).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "base/journal_store.h"

namespace kvt::platform {

// More than this is never read; such a file is replaced whole.
inline constexpr std::size_t kMaxJournalBytes = 1 << 20;

class JournalFile final : public JournalStore {
public:
    struct Opened {
        std::unique_ptr<JournalFile> file;  // null: no journal this time
        std::string content;                // what it held, when it could be read
        // Why it could not be used, or why its content was not read (too
        // large, unreadable): one line for the operator. Empty when all is well.
        std::string problem;
    };
    // `utf8Path` is the journal; its lock is `utf8Path + ".lock"`, taken
    // first and kept until this is destroyed. A missing journal is made empty.
    // No journal when the lock is held by another, or either name is not a
    // plain file of ours (a link is never followed, a pipe never waited on),
    // or the journal has another name (a hard link) that writes would reach,
    // or the journal cannot be read. One of ours that others may use is made
    // ours alone. A journal over kMaxJournalBytes is not read but is usable:
    // the first replace() bounds it.
    static Opened open(const std::string& utf8Path);
    ~JournalFile() override;
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    std::optional<std::string> append(std::string_view bytes) override;
    std::optional<std::string> sync() override;
    std::optional<std::string> replace(std::string_view bytes) override;

private:
    JournalFile() = default;
    struct Handles;
    std::unique_ptr<Handles> h_;
};

}  // namespace kvt::platform
