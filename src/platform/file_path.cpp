/*
 * Converts UTF-8 paths to the system's form, opens files by them, and makes up temporary names
 * next to a target. On Windows the text is widened first; elsewhere its bytes are used as they
 * are.
 */
#include "platform/file_path.h"

#include <random>

#if defined(_WIN32)
#include <windows.h>

#include <cstring>
#endif

namespace kvt::platform {

#if defined(_WIN32)

std::filesystem::path pathFromUtf8(const std::string& utf8)
{
    if (utf8.empty()) return {};
    const int n = static_cast<int>(utf8.size());
    // Text that is not UTF-8 (a name typed on a console in the local code
    // page) is taken in that code page rather than mangled.
    UINT page = CP_UTF8;
    // The first call only measures. The length is passed explicitly, so the count includes no
    // terminator and the string is sized exactly.
    int wn = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, utf8.data(), n, nullptr, 0);
    if (wn == 0) {
        page = CP_ACP;
        wn = MultiByteToWideChar(page, 0, utf8.data(), n, nullptr, 0);
    }
    std::wstring wide(static_cast<std::size_t>(wn), L'\0');
    MultiByteToWideChar(page, 0, utf8.data(), n, wide.data(), wn);
    return std::filesystem::path(wide);
}

std::FILE* openFile(const std::string& utf8, const char* mode)
{
    const std::wstring wmode(mode, mode + std::strlen(mode));
    return _wfopen(pathFromUtf8(utf8).c_str(), wmode.c_str());
}

#else

std::filesystem::path pathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(utf8);
}

std::FILE* openFile(const std::string& utf8, const char* mode)
{
    return std::fopen(utf8.c_str(), mode);
}

#endif

std::filesystem::path tempBeside(const std::filesystem::path& target)
{
    // Seeded once and kept between calls, so each call draws the next number.
    static std::mt19937_64 gen{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(gen()));
    std::filesystem::path hidden = ".";
    hidden += target.filename();
    hidden += std::string(".") + suffix + ".tmp";
    // A target of data/a.txt gives data/.a.txt.<16 hex digits>.tmp; a bare name has an empty
    // parent and stays relative.
    return target.parent_path() / hidden;
}

}  // namespace kvt::platform
