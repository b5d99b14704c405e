#pragma once
// Paths reach the core as UTF-8 text; each system takes them in its own form
// (wide characters on Windows).
#include <cstdio>
#include <filesystem>
#include <string>

namespace kvt::platform {

std::filesystem::path pathFromUtf8(const std::string& utf8);

// fopen with a UTF-8 path; null with errno set on failure.
std::FILE* openFile(const std::string& utf8, const char* mode);

}  // namespace kvt::platform
