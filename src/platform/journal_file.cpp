#include "platform/journal_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_path.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvt::platform {

namespace fs = std::filesystem;

namespace {

const char* const kNotJournaled = "; positions are not journaled this time";

std::string journalIs(const std::string& path, const std::string& what)
{
    return "the positions journal " + path + " " + what + kNotJournaled;
}

std::string lockIs(const std::string& path, const std::string& what)
{
    return "the positions journal's lock " + path + ".lock " + what + kNotJournaled;
}

std::string inUse(const std::string& path)
{
    return "the positions journal " + path +
           " is in use by another panel or stagectl; positions are not journaled this time";
}

std::string tooLarge(const std::string& path, unsigned long long size)
{
    return "the positions journal " + path + " is larger than " + std::to_string(kMaxJournalBytes) +
           " bytes (" + std::to_string(size) + " bytes); the positions in it are not read";
}

constexpr int kNameAttempts = 8;

}  // namespace

#if defined(_WIN32)

// Who may read the files is the folder's access list here, as for the
// profile; a link is refused as on POSIX.
struct JournalFile::Handles {
    fs::path path;
    HANDLE lock = INVALID_HANDLE_VALUE;
    HANDLE file = INVALID_HANDLE_VALUE;
    ~Handles()
    {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);  // the lock goes with it
    }
};

namespace {

std::string reasonOf(DWORD err)
{
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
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
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out.empty() ? "Windows error " + std::to_string(err) : out;
}

// Not followed: a link is opened as itself, and refused by its attributes.
// Others may open it too (a second panel must reach the lock to be told it
// is taken), but never delete it while it is held.
HANDLE openNoFollow(const fs::path& p, DWORD disposition)
{
    return CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
}

// What the name is when it is not a plain file; empty when it is one. Only
// the journal is written, so only its other names matter.
std::string notPlain(HANDLE h, bool countNames)
{
    if (GetFileType(h) != FILE_TYPE_DISK) return "is not a file";
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info))
        return "cannot be opened: " + reasonOf(GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return "is a link, which is not followed";
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "is a folder, not a file";
    if (countNames && info.nNumberOfLinks > 1) return "has other names (hard links)";
    return "";
}

std::optional<std::string> writeAll(HANDLE h, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const DWORD piece = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!WriteFile(h, data, piece, &done, nullptr)) return reasonOf(GetLastError());
        data += done;
        n -= done;
    }
    return std::nullopt;
}

}  // namespace

JournalFile::Opened JournalFile::open(const std::string& utf8Path)
{
    Opened out;
    auto h = std::make_unique<Handles>();
    h->path = pathFromUtf8(utf8Path);
    fs::path lockPath = h->path;
    lockPath += ".lock";

    const DWORD lockAttrs = GetFileAttributesW(lockPath.c_str());
    if (lockAttrs != INVALID_FILE_ATTRIBUTES && (lockAttrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
        out.problem = lockIs(utf8Path, "is a link, which is not followed");
        return out;
    }
    h->lock = openNoFollow(lockPath, OPEN_ALWAYS);
    if (h->lock == INVALID_HANDLE_VALUE) {
        out.problem = lockIs(utf8Path, "cannot be opened: " + reasonOf(GetLastError()));
        return out;
    }
    if (const std::string what = notPlain(h->lock, false); !what.empty()) {
        out.problem = lockIs(utf8Path, what);
        return out;
    }
    OVERLAPPED whole{};
    if (!LockFileEx(h->lock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &whole)) {
        const DWORD err = GetLastError();
        out.problem = err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING
                          ? inUse(utf8Path)
                          : lockIs(utf8Path, "cannot be locked: " + reasonOf(err));
        return out;
    }

    const DWORD attrs = GetFileAttributesW(h->path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND) {
            out.problem = journalIs(utf8Path, "cannot be opened: " + reasonOf(err));
            return out;
        }
        h->file = openNoFollow(h->path, CREATE_NEW);
        if (h->file == INVALID_HANDLE_VALUE) {
            out.problem = journalIs(utf8Path, "cannot be made: " + reasonOf(GetLastError()));
            return out;
        }
        out.file.reset(new JournalFile);
        out.file->h_ = std::move(h);
        return out;
    }
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
        out.problem = journalIs(utf8Path, "is a link, which is not followed");
        return out;
    }
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) {
        out.problem = journalIs(utf8Path, "is a folder, not a file");
        return out;
    }
    h->file = openNoFollow(h->path, OPEN_EXISTING);
    if (h->file == INVALID_HANDLE_VALUE) {
        out.problem = journalIs(utf8Path, "cannot be opened: " + reasonOf(GetLastError()));
        return out;
    }
    if (const std::string what = notPlain(h->file, true); !what.empty()) {
        out.problem = journalIs(utf8Path, what);
        return out;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(h->file, &size)) {
        out.problem = journalIs(utf8Path, "cannot be read: " + reasonOf(GetLastError()));
        return out;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > kMaxJournalBytes) {
        out.problem = tooLarge(utf8Path, static_cast<unsigned long long>(size.QuadPart));
    } else {
        std::string text(kMaxJournalBytes + 1, '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            DWORD n = 0;
            if (!ReadFile(h->file, text.data() + got, static_cast<DWORD>(text.size() - got), &n,
                          nullptr)) {
                out.problem = journalIs(utf8Path, "cannot be read: " + reasonOf(GetLastError()));
                return out;
            }
            if (n == 0) break;
            got += n;
        }
        text.resize(got);
        if (got > kMaxJournalBytes)
            out.problem = tooLarge(utf8Path, got);  // it grew while read
        else
            out.content = std::move(text);
    }
    out.file.reset(new JournalFile);
    out.file->h_ = std::move(h);
    return out;
}

JournalFile::~JournalFile() = default;

std::optional<std::string> JournalFile::append(std::string_view bytes)
{
    if (h_->file == INVALID_HANDLE_VALUE) return std::string("the journal is not open");
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h_->file, zero, nullptr, FILE_END)) return reasonOf(GetLastError());
    return writeAll(h_->file, bytes);
}

std::optional<std::string> JournalFile::sync()
{
    if (h_->file == INVALID_HANDLE_VALUE) return std::string("the journal is not open");
    if (!FlushFileBuffers(h_->file)) return reasonOf(GetLastError());
    return std::nullopt;
}

std::optional<std::string> JournalFile::replace(std::string_view bytes)
{
    fs::path temp;
    HANDLE t = INVALID_HANDLE_VALUE;
    DWORD err = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < kNameAttempts && err == ERROR_FILE_EXISTS; ++attempt) {
        temp = tempBeside(h_->path);
        t = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        err = t == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    }
    if (t == INVALID_HANDLE_VALUE) return reasonOf(err);
    auto fail = [&](std::string why) {
        if (t != INVALID_HANDLE_VALUE) CloseHandle(t);
        DeleteFileW(temp.c_str());
        return std::optional<std::string>(std::move(why));
    };
    if (auto why = writeAll(t, bytes)) return fail(*why);
    if (!FlushFileBuffers(t)) return fail(reasonOf(GetLastError()));
    const BOOL closed = CloseHandle(t);
    t = INVALID_HANDLE_VALUE;
    if (!closed) return fail(reasonOf(GetLastError()));

    // A file held open cannot be replaced here: the journal is let go for the
    // rename and taken again after it, ours still by the lock.
    if (h_->file != INVALID_HANDLE_VALUE) CloseHandle(h_->file);
    h_->file = INVALID_HANDLE_VALUE;
    std::optional<std::string> why;
    // Write-through: the call returns once the rename is on the disk.
    if (!MoveFileExW(temp.c_str(), h_->path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        why = reasonOf(GetLastError());
        DeleteFileW(temp.c_str());
    }
    h_->file = openNoFollow(h_->path, OPEN_EXISTING);
    if (h_->file == INVALID_HANDLE_VALUE && !why) why = reasonOf(GetLastError());
    return why;
}

#else

struct JournalFile::Handles {
    std::string path;
    int lock = -1;
    int fd = -1;
    ~Handles()
    {
        if (fd >= 0) ::close(fd);
        if (lock >= 0) ::close(lock);  // the lock goes with its last descriptor
    }
};

namespace {

std::string reasonOf(int err)
{
    return std::strerror(err != 0 ? err : EIO);
}

// What a name that is no plain file is, in the operator's words.
std::string kindOf(mode_t mode)
{
    if (S_ISLNK(mode)) return "is a symbolic link, which is not followed";
    if (S_ISFIFO(mode)) return "is a named pipe, not a file";
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    return "is not a plain file";
}

std::optional<std::string> writeAll(int fd, std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return reasonOf(errno);
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return std::nullopt;
}

int syncData(int fd)
{
    int r;
    do {
#if defined(_POSIX_SYNCHRONIZED_IO) && _POSIX_SYNCHRONIZED_IO > 0
        r = ::fdatasync(fd);
#else
        r = ::fsync(fd);
#endif
    } while (r != 0 && errno == EINTR);
    return r;
}

// Only the owner may use what is the owner's: a file of ours that others may
// use is made ours alone, one of another user's is refused. Empty when fine.
std::string tightened(int fd, const struct stat& st)
{
    if (st.st_uid != ::geteuid()) return "belongs to another user";
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return "is open to other users and cannot be made the owner's alone: " + reasonOf(errno);
    return "";
}

// Empty once the lock is ours (held through `lockFd`), otherwise why not.
std::string takeLock(const std::string& path, int& lockFd)
{
    const std::string lockPath = path + ".lock";
    // Non-blocking, so that a named pipe put there cannot hold the open.
    lockFd =
        ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
               S_IRUSR | S_IWUSR);
    if (lockFd < 0) {
        const int err = errno;
        struct stat st {};
        if (::lstat(lockPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return lockIs(path, kindOf(st.st_mode));
        return lockIs(path, "cannot be opened: " + reasonOf(err));
    }
    struct stat st {};
    if (::fstat(lockFd, &st) != 0) return lockIs(path, "cannot be opened: " + reasonOf(errno));
    if (!S_ISREG(st.st_mode)) return lockIs(path, kindOf(st.st_mode));
    if (std::string why = tightened(lockFd, st); !why.empty()) return lockIs(path, why);
    // flock, not fcntl: its lock belongs to this open, so a second open in the
    // same process is refused too; close-on-exec keeps it from the programs
    // this one starts (stagesim), which could otherwise outlive us holding it.
    int r;
    do r = ::flock(lockFd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r != 0)
        return errno == EWOULDBLOCK ? inUse(path)
                                    : lockIs(path, "cannot be locked: " + reasonOf(errno));
    return "";
}

constexpr int kJournalFlags = O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

}  // namespace

JournalFile::Opened JournalFile::open(const std::string& utf8Path)
{
    Opened out;
    auto h = std::make_unique<Handles>();
    h->path = utf8Path;
    out.problem = takeLock(utf8Path, h->lock);
    if (!out.problem.empty()) return out;

    auto accept = [&] {
        out.file.reset(new JournalFile);
        out.file->h_ = std::move(h);
        return std::move(out);
    };

    struct stat named {};
    // Made when missing; exclusive, so a name that appears meanwhile is looked at again.
    for (int attempt = 0;; ++attempt) {
        if (::lstat(utf8Path.c_str(), &named) == 0) break;
        if (errno != ENOENT || attempt == kNameAttempts) {
            out.problem = journalIs(utf8Path, "cannot be opened: " + reasonOf(errno));
            return out;
        }
        h->fd = ::open(utf8Path.c_str(), kJournalFlags | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        if (h->fd >= 0) {
            (void)::fchmod(h->fd, S_IRUSR | S_IWUSR);  // whatever the umask
            return accept();
        }
        if (errno != EEXIST) {
            out.problem = journalIs(utf8Path, "cannot be made: " + reasonOf(errno));
            return out;
        }
    }
    if (!S_ISREG(named.st_mode)) {
        out.problem = journalIs(utf8Path, kindOf(named.st_mode));
        return out;
    }
    // Non-blocking in case the name became a pipe since it was looked at.
    h->fd = ::open(utf8Path.c_str(), kJournalFlags | O_NONBLOCK);
    if (h->fd < 0) {
        out.problem = journalIs(utf8Path, "cannot be opened: " + reasonOf(errno));
        return out;
    }
    struct stat st {};
    if (::fstat(h->fd, &st) != 0) {
        out.problem = journalIs(utf8Path, "cannot be opened: " + reasonOf(errno));
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.problem = journalIs(utf8Path, kindOf(st.st_mode));
        return out;
    }
    if (st.st_dev != named.st_dev || st.st_ino != named.st_ino) {
        out.problem = journalIs(utf8Path, "changed while it was opened");
        return out;
    }
    // Another name for the same file (a hard link) would be written through too.
    if (st.st_nlink > 1) {
        out.problem = journalIs(utf8Path, "has other names (hard links)");
        return out;
    }
    if (std::string why = tightened(h->fd, st); !why.empty()) {
        out.problem = journalIs(utf8Path, why);
        return out;
    }
    (void)::fcntl(h->fd, F_SETFL, O_APPEND);  // blocking again, as a file's writes are

    if (static_cast<unsigned long long>(st.st_size) > kMaxJournalBytes) {
        out.problem = tooLarge(utf8Path, static_cast<unsigned long long>(st.st_size));
        return accept();
    }
    // One byte past the bound tells a file that grew while it was read.
    std::string text(kMaxJournalBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n =
            ::pread(h->fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.problem = journalIs(utf8Path, "cannot be read: " + reasonOf(errno));
            return out;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    if (got > kMaxJournalBytes)
        out.problem = tooLarge(utf8Path, got);
    else
        out.content = std::move(text);
    return accept();
}

JournalFile::~JournalFile() = default;

std::optional<std::string> JournalFile::append(std::string_view bytes)
{
    return writeAll(h_->fd, bytes);
}

std::optional<std::string> JournalFile::sync()
{
    if (syncData(h_->fd) != 0) return reasonOf(errno);
    return std::nullopt;
}

std::optional<std::string> JournalFile::replace(std::string_view bytes)
{
    const fs::path target = h_->path;
    fs::path temp;
    int t = -1;
    int err = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && err == EEXIST; ++attempt) {
        temp = tempBeside(target);
        t = ::open(temp.c_str(), kJournalFlags | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
        err = t < 0 ? errno : 0;
    }
    if (t < 0) return reasonOf(err);
    auto fail = [&](int e) {
        ::close(t);
        ::unlink(temp.c_str());
        return std::optional<std::string>(reasonOf(e));
    };
    if (::fchmod(t, S_IRUSR | S_IWUSR) != 0) return fail(errno);
    if (auto why = writeAll(t, bytes)) {
        ::close(t);
        ::unlink(temp.c_str());
        return why;
    }
    int r;
    do r = ::fsync(t);
    while (r != 0 && errno == EINTR);
    if (r != 0) return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno);

    // The new file's descriptor is the journal's now: no second open of the
    // name, which someone could have changed meanwhile.
    ::close(h_->fd);
    h_->fd = t;

    // Until the folder is synced a crash may still bring back the old file.
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return std::nullopt;  // a folder we may write but not open
    do r = ::fsync(dfd);
    while (r != 0 && errno == EINTR);
    err = errno;
    ::close(dfd);
    // Some file systems cannot sync a folder (EINVAL); the file is in place.
    if (r != 0 && err != EINVAL) return reasonOf(err);
    return std::nullopt;
}

#endif

}  // namespace kvt::platform
