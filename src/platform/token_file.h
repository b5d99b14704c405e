#pragma once
// The secret a client off this machine must show first. Its file is refused
// unless only its owner may use it, as a key file would be, and so is a
// token short enough to be guessed.
#include <cstddef>
#include <optional>
#include <string>

namespace kvt::platform {

inline constexpr std::size_t kMaxTokenFileBytes = 4096;
inline constexpr std::size_t kMinTokenChars = 16;

// The file's first line without the blanks around it; otherwise nothing and
// `why` says what is wrong with the file.
std::optional<std::string> readToken(const std::string& utf8Path, std::string& why);

}  // namespace kvt::platform
