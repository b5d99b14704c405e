#pragma once
// The positions journal in memory, as a disk would keep it: what was written,
// and how much of it a power cut could not take (synced or replaced whole).
#include <functional>
#include <optional>
#include <string>

#include "base/journal_store.h"

namespace kvt::test {

struct MemoryJournal : JournalStore {
    std::string written;
    std::size_t durable = 0;
    int syncs = 0;
    std::optional<std::string> appendError, syncError, replaceError;
    // Called before each change and after it, for whoever follows them.
    std::function<void()> onChange;

    std::optional<std::string> append(std::string_view bytes) override
    {
        if (appendError) return appendError;
        changing();
        written += bytes;
        changing();
        return std::nullopt;
    }
    std::optional<std::string> sync() override
    {
        if (syncError) return syncError;
        ++syncs;
        durable = written.size();
        changing();
        return std::nullopt;
    }
    std::optional<std::string> replace(std::string_view bytes) override
    {
        if (replaceError) return replaceError;
        changing();
        written = bytes;
        durable = written.size();
        changing();
        return std::nullopt;
    }

private:
    void changing()
    {
        if (onChange) onChange();
    }
};

}  // namespace kvt::test
