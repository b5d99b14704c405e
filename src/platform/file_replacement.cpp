#include "platform/file_replacement.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/file_path.h"

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvt::platform {

namespace fs = std::filesystem;

namespace {

// The target as the operator named it, or the file its link names.
fs::path resolved(const std::string& utf8Path)
{
    fs::path target = pathFromUtf8(utf8Path);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path real = fs::canonical(target, ec);
        if (!ec) return real;
    }
    return target;
}

constexpr int kNameAttempts = 8;

}  // namespace

FileReplacement::~FileReplacement()
{
    discard();
}

#if defined(_WIN32)

namespace {

std::string reasonOf(std::errc e)
{
    return std::make_error_code(e).message();
}

std::string reasonOf(DWORD err)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (n > 0 && text) {
        const int len = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), nullptr, 0,
                                            nullptr, nullptr);
        out.resize(static_cast<std::size_t>(len));
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), out.data(), len, nullptr,
                            nullptr);
    }
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out.empty() ? "Windows error " + std::to_string(err) : out;
}

HANDLE handleOf(void* h)
{
    return h ? static_cast<HANDLE>(h) : INVALID_HANDLE_VALUE;
}

}  // namespace

std::optional<std::string> FileReplacement::begin(const std::string& utf8Path)
{
    discard();
    target_ = resolved(utf8Path);
    const DWORD attrs = GetFileAttributesW(target_.c_str());
    const bool exists = attrs != INVALID_FILE_ATTRIBUTES;
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return reasonOf(GetLastError());

    // The new file takes the old one's access control list from its creation.
    std::vector<unsigned char> descriptor;
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    DWORD createAttrs = FILE_ATTRIBUTE_NORMAL;
    if (exists) {
        if (attrs & FILE_ATTRIBUTE_DIRECTORY) return reasonOf(std::errc::is_a_directory);
        if (attrs & FILE_ATTRIBUTE_READONLY) return reasonOf(DWORD{ERROR_ACCESS_DENIED});
        // A plain open for writing would be refused here too (rights, a lock).
        HANDLE probe = CreateFileW(target_.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) return reasonOf(GetLastError());
        const bool disk = GetFileType(probe) == FILE_TYPE_DISK;
        CloseHandle(probe);
        if (!disk) return std::string("not a regular file");

        DWORD need = 0;
        GetFileSecurityW(target_.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &need);
        if (need > 0) {
            descriptor.resize(need);
            if (GetFileSecurityW(target_.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                 need, &need))
                security.lpSecurityDescriptor = descriptor.data();
        }
        const DWORD kept = attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (kept) createAttrs = kept;
    }

    DWORD err = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kNameAttempts && err == ERROR_FILE_EXISTS; ++attempt) {
        temp_ = tempBeside(target_);
        HANDLE h = CreateFileW(temp_.c_str(), GENERIC_WRITE, 0,
                               security.lpSecurityDescriptor ? &security : nullptr, CREATE_NEW,
                               createAttrs, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = h;
            return std::nullopt;
        }
        err = GetLastError();
    }
    temp_.clear();
    return reasonOf(err);
}

std::optional<std::string> FileReplacement::write(const char* data, std::size_t n)
{
    while (n > 0) {
        const DWORD piece = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!WriteFile(handleOf(handle_), data, piece, &done, nullptr)) {
            const DWORD err = GetLastError();
            discard();
            return reasonOf(err);
        }
        data += done;
        n -= done;
    }
    return std::nullopt;
}

std::optional<std::string> FileReplacement::commit()
{
    HANDLE h = handleOf(handle_);
    if (!FlushFileBuffers(h)) {
        const DWORD err = GetLastError();
        discard();
        return reasonOf(err);
    }
    handle_ = nullptr;
    if (!CloseHandle(h)) {
        const DWORD err = GetLastError();
        discard();
        return reasonOf(err);
    }
    // Write-through: the call returns once the rename is on the disk, which
    // is what syncing the folder does on POSIX.
    if (!MoveFileExW(temp_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD err = GetLastError();
        discard();
        return reasonOf(err);
    }
    temp_.clear();
    return std::nullopt;
}

void FileReplacement::discard()
{
    if (handle_) CloseHandle(handleOf(handle_));
    handle_ = nullptr;
    if (!temp_.empty()) DeleteFileW(temp_.c_str());
    temp_.clear();
}

#else

namespace {

std::string reasonOf(int err)
{
    return std::generic_category().message(err != 0 ? err : EIO);
}

}  // namespace

std::optional<std::string> FileReplacement::begin(const std::string& utf8Path)
{
    discard();
    target_ = resolved(utf8Path);
    struct stat st {};
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return reasonOf(errno);

    mode_t mode = 0666;  // a new file: the umask decides, as for any new file
    if (exists) {
        if (S_ISDIR(st.st_mode)) return reasonOf(EISDIR);
        if (!S_ISREG(st.st_mode)) return std::string("not a regular file");
        // The rename needs only the folder's rights; the file's own are checked
        // as a plain open would check them. A file without any write bit was
        // made read-only on purpose: refused even for root.
        if ((st.st_mode & 0222) == 0) return reasonOf(EACCES);
        const int probe = ::open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (probe < 0) return reasonOf(errno);
        ::close(probe);
        mode = st.st_mode & 07777;
    }

    // Created for the owner alone, then given the target's group and rights:
    // it is never readable by anyone the target does not let read it.
    int err = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && err == EEXIST; ++attempt) {
        temp_ = tempBeside(target_);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                     exists ? (mode & 0700) : mode);
        err = fd_ < 0 ? errno : 0;
    }
    if (fd_ < 0) {
        temp_.clear();
        return reasonOf(err);
    }
    if (exists) {
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0 && ::fchown(fd_, -1, st.st_gid) != 0)
            mode &= ~static_cast<mode_t>(S_IRWXG);  // another group must not gain the rights
        (void)::fchmod(fd_, mode);                  // some file systems have no rights to set
    }
    return std::nullopt;
}

std::optional<std::string> FileReplacement::write(const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd_, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            discard();
            return reasonOf(err);
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return std::nullopt;
}

std::optional<std::string> FileReplacement::commit()
{
    auto fail = [this](int err) {
        discard();
        return reasonOf(err);
    };
    if (::fsync(fd_) != 0) return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return fail(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
    temp_.clear();

    // Until the folder is synced a crash may still bring back the old name.
    fs::path dir = target_.parent_path();
    if (dir.empty()) dir = ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return std::nullopt;  // a folder we may write but not open: nothing more to do
    const int synced = ::fsync(dfd);
    const int err = errno;
    ::close(dfd);
    // Some file systems cannot sync a folder (EINVAL); the file is in place.
    if (synced != 0 && err != EINVAL) return reasonOf(err);
    return std::nullopt;
}

void FileReplacement::discard()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

#endif

}  // namespace kvt::platform
