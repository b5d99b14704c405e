#include "serve/client_limits.h"

namespace kvt::serve {

Admission admit(std::size_t connected)
{
    if (connected < kMaxClients) return {};
    return {false, "error: too many clients (" + std::to_string(kMaxClients) + ")"};
}

}  // namespace kvt::serve
