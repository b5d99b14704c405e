/*
 * Judges one more client from the counts the caller passes in; the only state kept between calls
 * is the times of recent failed authentications.
 */
#include "serve/client_limits.h"

namespace kvt::serve {

Admission Door::admit(Reach reach, bool needsAuth, const ClientCounts& now, std::int64_t nowMs)
{
    if (reach == Reach::Local) {
        if (now.local < kMaxClients) return {};
        return {false, "error: too many clients (" + std::to_string(kMaxClients) + ")"};
    }
    if (now.tcp >= kMaxTcpClients)
        return {false, "error: too many TCP clients (" + std::to_string(kMaxTcpClients) + ")"};
    // Two clients waiting and two failures under a second old make 4, so the next is refused.
    if (needsAuth && now.waitingForAuth + heldByFailures(nowMs) >= kMaxWaitingForAuth)
        return {false, "error: too many TCP clients waiting to authenticate (" +
                           std::to_string(kMaxWaitingForAuth) + "), try again in a second"};
    return {};
}

void Door::authFailed(std::int64_t nowMs)
{
    heldByFailures(nowMs);
    failures_.push_back(nowMs);
}

// Times are appended in order, so expired ones are in front: a failure at 5000 counts until 5999.
std::size_t Door::heldByFailures(std::int64_t nowMs)
{
    while (!failures_.empty() && nowMs - failures_.front() >= kFailedAuthHoldMs) failures_.pop_front();
    return failures_.size();
}

}  // namespace kvt::serve
