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

// A hidden name beside `target` (".NAME.<random>.tmp"), for a file written
// whole and renamed over it: the rename stays within one file system. Create
// it exclusively; a clash only costs another name.
std::filesystem::path tempBeside(const std::filesystem::path& target);

}  // namespace kvt::platform
