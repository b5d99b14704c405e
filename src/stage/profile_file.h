#pragma once
// The profile's file is looked at before anything reads it: reading a named
// pipe or a device would hang start-up, and a file far larger than any profile
// this panel writes (about 1 KB) is not one of its profiles. One that cannot be
// read would be taken as empty, and written over with the defaults.
#include <cstdint>
#include <optional>
#include <string>

namespace kvt {

inline constexpr std::uintmax_t kProfileMaxBytes = 1 << 20;

// Nothing when the file may be read and rewritten (a missing file is created
// at shutdown); otherwise the operator's message: such a file is neither read
// nor written, and the panel starts with the defaults.
std::optional<std::string> profileFileProblem(const std::string& utf8Path);

// The operator's message for a profile that could not be written at shutdown.
std::string profileWriteFailed(const std::string& utf8Path);

}  // namespace kvt
