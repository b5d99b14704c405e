#pragma once
// The system's list of serial ports takes tens of milliseconds to read, and
// changes only when a device comes or goes. Read once, and again only when
// the stamp of the device folder changed; without a stamp, every time.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kvt {

class PortListCache {
public:
    using Stamp = std::optional<std::int64_t>;
    PortListCache(std::function<std::vector<std::string>()> list, std::function<Stamp()> stamp)
        : list_(std::move(list)), stamp_(std::move(stamp))
    {
    }
    std::vector<std::string> names();

private:
    std::function<std::vector<std::string>()> list_;
    std::function<Stamp()> stamp_;
    std::optional<std::vector<std::string>> names_;
    Stamp listedAt_;
};

}  // namespace kvt
