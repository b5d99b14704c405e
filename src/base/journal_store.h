#pragma once
// Where the positions journal is kept. Records are appended, made durable
// before a frame goes out that they describe, and now and then replaced by
// a compacted copy; the core never learns how or where.
#include <optional>
#include <string>
#include <string_view>

namespace kvt {

class JournalStore {
public:
    virtual ~JournalStore() = default;
    // Each gives nothing on success, otherwise the system's reason.
    virtual std::optional<std::string> append(std::string_view bytes) = 0;
    // What was appended is on stable storage when this returns.
    virtual std::optional<std::string> sync() = 0;
    // The whole content becomes `bytes`, all or nothing and durable; appends
    // then follow it.
    virtual std::optional<std::string> replace(std::string_view bytes) = 0;

protected:
    JournalStore() = default;
    JournalStore(const JournalStore&) = default;
    JournalStore& operator=(const JournalStore&) = default;
};

}  // namespace kvt
