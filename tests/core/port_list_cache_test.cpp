// The port list is read again only when the device folder changed, every
// time when its change cannot be told, and again after a listing that failed.
#include <gtest/gtest.h>

#include <stdexcept>

#include "link/port_list_cache.h"

namespace kvt {
namespace {

TEST(PortListCache, ListsAgainOnlyWhenTheDeviceFolderChanged)
{
    int listed = 0;
    std::vector<std::string> system = {"ttyS0"};
    PortListCache::Stamp stamp = 100;
    bool fails = false;
    PortListCache cache(
        [&] {
            ++listed;
            if (fails) throw std::runtime_error("cannot list");
            return system;
        },
        [&] { return stamp; });
    EXPECT_EQ(cache.names(), system);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(cache.names(), system);
    EXPECT_EQ(listed, 1) << "the folder did not change";

    system.push_back("ttyUSB0");
    stamp = 101;
    EXPECT_EQ(cache.names(), system) << "an adapter plugged in";
    EXPECT_EQ(listed, 2);

    stamp = 102;
    fails = true;
    EXPECT_THROW(cache.names(), std::runtime_error);
    fails = false;
    EXPECT_EQ(cache.names(), system) << "a failed listing is not kept";
    EXPECT_EQ(listed, 4);

    stamp = std::nullopt;
    cache.names();
    cache.names();
    EXPECT_EQ(listed, 6) << "no stamp: listed each time";
}

}  // namespace
}  // namespace kvt
