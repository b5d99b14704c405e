#include "stage/profile_file.h"

#include <filesystem>
#include <system_error>

#include "base/texts.h"
#include "platform/file_path.h"

namespace kvt {

namespace fs = std::filesystem;

std::optional<std::string> profileFileProblem(const std::string& utf8Path)
{
    std::error_code ec;
    const fs::path p = platform::pathFromUtf8(utf8Path);
    const fs::file_status st = fs::status(p, ec);
    if (ec || !fs::exists(st)) return std::nullopt;  // not there yet, or the reader will say why
    if (!fs::is_regular_file(st)) return fill(kProfileNotAFile, utf8Path);
    const std::uintmax_t size = fs::file_size(p, ec);
    if (!ec && size > kProfileMaxBytes) return fill(kProfileTooLarge, utf8Path);
    return std::nullopt;
}

std::string profileWriteFailed(const std::string& utf8Path)
{
    return fill(kProfileWriteFailed, utf8Path);
}

}  // namespace kvt
