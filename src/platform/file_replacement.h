#pragma once
// Writing a file whole or not at all: the new content goes into a temporary
// file beside the target, which is synced and then renamed over the target,
// so a failed or interrupted save leaves the old file as it was.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kvt::platform {

class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();  // an unfinished replacement removes its temporary file
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the temporary file. A link is followed: the file it names is
    // replaced. A target that is not a regular file, or that the user may not
    // write (read-only included), is refused as a plain open would refuse it.
    // The temporary file has the target's access rights from its creation.
    // Nothing on success, otherwise the system's reason.
    std::optional<std::string> begin(const std::string& utf8Path);
    std::optional<std::string> write(const char* data, std::size_t n);
    // Syncs the temporary file, renames it over the target and makes the
    // rename itself durable (the folder is synced; write-through on Windows).
    std::optional<std::string> commit();

private:
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temp_;
#if defined(_WIN32)
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace kvt::platform
