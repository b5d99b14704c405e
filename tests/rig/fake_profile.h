#pragma once
// A profile held in memory: section -> key -> text.
#include <cstdint>
#include <map>
#include <string>

#include "panel/panel.h"
#include "stage/profile.h"

namespace kvt::test {

class FakeProfile : public Profile {
public:
    std::map<std::string, std::map<std::string, std::string>> values;

    int readInt(const std::string& s, const std::string& k, int def) override
    {
        auto v = find(s, k);
        // As the INI profile reads it: a whole decimal integer, else the default.
        std::int64_t n = 0;
        return v && parseInt(*v, n) ? static_cast<int>(n) : def;
    }
    std::string readText(const std::string& s, const std::string& k, const std::string& def) override
    {
        auto v = find(s, k);
        return v ? *v : def;
    }
    void writeText(const std::string& s, const std::string& k, const std::string& v) override
    {
        values[s][k] = v;
    }

private:
    const std::string* find(const std::string& s, const std::string& k) const
    {
        auto si = values.find(s);
        if (si == values.end()) return nullptr;
        auto ki = si->second.find(k);
        return ki == si->second.end() ? nullptr : &ki->second;
    }
};

}  // namespace kvt::test
