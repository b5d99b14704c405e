#include "stage/profile_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/texts.h"
#include "platform/file_path.h"

namespace kvt {

namespace fs = std::filesystem;

namespace {

// Read whole, as the reader will: permission is not all that can stop it (a
// failing disk, a file the system lists but will not hand out).
bool readsWhole(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    char buf[4096];
    while (in.read(buf, sizeof buf)) {
    }
    return !in.bad();
}

}  // namespace

std::optional<std::string> profileFileProblem(const std::string& utf8Path)
{
    std::error_code ec;
    const fs::path p = platform::pathFromUtf8(utf8Path);
    const fs::file_status st = fs::status(p, ec);
    if (st.type() == fs::file_type::not_found) return std::nullopt;  // made at shutdown
    // A folder on the way that may not be entered: the file may well be there.
    if (ec) return fill(kProfileUnreadable, utf8Path);
    if (!fs::is_regular_file(st)) return fill(kProfileNotAFile, utf8Path);
    const std::uintmax_t size = fs::file_size(p, ec);
    if (!ec && size > kProfileMaxBytes) return fill(kProfileTooLarge, utf8Path);
    // Taken as empty, its stage types would be lost and the file written over
    // with the defaults.
    if (!readsWhole(p)) return fill(kProfileUnreadable, utf8Path);
    return std::nullopt;
}

std::string profileWriteFailed(const std::string& utf8Path)
{
    return fill(kProfileWriteFailed, utf8Path);
}

}  // namespace kvt
