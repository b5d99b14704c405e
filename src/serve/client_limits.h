#pragma once
// What one served client may cost the panel, and the door for a new one.
//
// The local socket (this user's alone) and TCP have budgets of their own, so
// that no one who can reach a TCP port takes the owner's local slots. Of the
// TCP slots, a few at most wait for `auth` at once, each for a few seconds;
// a failed `auth` closes its client and keeps one of those few slots taken
// for a second more, so that all guessers together get a few tries a second.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace kvt::serve {

inline constexpr std::size_t kMaxClients = 16;         // on the local socket
inline constexpr std::size_t kMaxTcpClients = 16;      // on TCP, apart from those
inline constexpr std::size_t kMaxWaitingForAuth = 4;   // of the TCP ones
inline constexpr int kAuthDeadlineSeconds = 5;
inline constexpr std::int64_t kFailedAuthHoldMs = 1000;
// A line's bytes, without its line end.
inline constexpr std::size_t kMaxLineBytes = 65536;
// Answers waiting for a client that does not read.
inline constexpr std::size_t kMaxPendingOutput = 1024 * 1024;

struct Admission {
    bool admitted = true;
    std::string refusal;  // sent to a refused client before it is closed
};

enum class Reach { Local, Tcp };

// The clients there are now, each counted once.
struct ClientCounts {
    std::size_t local = 0;
    std::size_t tcp = 0;
    std::size_t waitingForAuth = 0;  // TCP clients that have not yet authenticated
};

class Door {
public:
    // Whether one more client may come in by `reach`; `needsAuth` when its
    // listener has a token. `nowMs` from any steady clock.
    Admission admit(Reach reach, bool needsAuth, const ClientCounts& now, std::int64_t nowMs);
    // A client failed `auth` at `nowMs`: its slot stays taken a while.
    void authFailed(std::int64_t nowMs);

private:
    std::size_t heldByFailures(std::int64_t nowMs);
    std::deque<std::int64_t> failures_;
};

}  // namespace kvt::serve
