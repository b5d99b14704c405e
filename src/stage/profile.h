#pragma once
// The application profile seam: sections and keys of plain values.
#include <string>

namespace kvt {

class Profile {
public:
    virtual ~Profile() = default;
    virtual int readInt(const std::string& section, const std::string& key, int def) = 0;
    virtual std::string readText(const std::string& section, const std::string& key,
                                 const std::string& def) = 0;
    virtual void writeText(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
    // What was written so far reaches its file now, not only at shutdown.
    virtual void flush() {}
};

}  // namespace kvt
