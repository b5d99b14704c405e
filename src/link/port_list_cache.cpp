#include "link/port_list_cache.h"

namespace kvt {

std::vector<std::string> PortListCache::names()
{
    // Taken before the list: a device that comes while it is read changes it again.
    const Stamp now = stamp_ ? stamp_() : Stamp{};
    if (!now || !names_ || now != listedAt_) {
        names_.reset();  // a list that failed is read again next time
        names_ = list_();
        listedAt_ = now;
    }
    return *names_;
}

}  // namespace kvt
