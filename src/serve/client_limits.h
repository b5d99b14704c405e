#pragma once
// What one served client may cost the panel, and the door for a new one.
#include <cstddef>
#include <string>

namespace kvt::serve {

inline constexpr std::size_t kMaxClients = 16;
// A line's bytes, without its "\n" or "\r\n".
inline constexpr std::size_t kMaxLineBytes = 65536;
// Answers waiting for a client that does not read.
inline constexpr std::size_t kMaxPendingOutput = 1024 * 1024;

struct Admission {
    bool admitted = true;
    std::string refusal;  // sent to a refused client before it is closed
};

// Whether one more client may join the `connected` ones.
Admission admit(std::size_t connected);

}  // namespace kvt::serve
