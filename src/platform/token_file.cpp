/*
 * Reads one token from a small text file and gives it back, or gives nothing with the reason in
 * `why`. Each platform has its own readToken(), which opens the file and collects its bytes; both
 * pass them to firstLine(), which judges size and content alike. On POSIX the file's type and mode
 * are checked on the open descriptor before a byte is read.
 */
#include "platform/token_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <fstream>

#include "platform/file_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kvt::platform {

namespace {

std::optional<std::string> firstLine(const std::string& text, const std::string& path,
                                     std::string& why)
{
    // Both readers ask for one byte more than the limit, so a text of 4097 bytes means a file over
    // 4096, however large it really is.
    if (text.size() > kMaxTokenFileBytes) {
        why = "token file " + path + " is larger than " + std::to_string(kMaxTokenFileBytes) +
              " bytes";
        return std::nullopt;
    }
    if (text.empty()) {
        why = "token file " + path + " is empty";
        return std::nullopt;
    }
    const char* blanks = " \t\r";
    // Without a newline find() gives npos and substr() takes the whole text, so a file that ends
    // right after its token works. The '\r' among the blanks takes care of CRLF line ends.
    std::string line = text.substr(0, text.find('\n'));
    const std::size_t first = line.find_first_not_of(blanks);
    if (first == std::string::npos) {
        why = "token file " + path + " has no token on its first line";
        return std::nullopt;
    }
    // Blanks inside the token stay: "  ab cd \r" has its first character at 2 and its last at 6,
    // which gives the 5 bytes "ab cd".
    std::string token = line.substr(first, line.find_last_not_of(blanks) - first + 1);
    // Characters, not bytes: a continuation byte adds to the one before it.
    std::size_t chars = 0;
    // "é" is the bytes C3 A9: C3 counts, A9 masks to 80 and does not, so it is one character.
    for (const char c : token)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    if (chars < kMinTokenChars) {
        why = "token file " + path + " holds a token of " + std::to_string(chars) +
              (chars == 1 ? " character" : " characters") + "; it needs at least " +
              std::to_string(kMinTokenChars) + " characters: make one with head -c 24 /dev/urandom | base64 > " +
              path;
        return std::nullopt;
    }
    return token;
}

}  // namespace

#if defined(_WIN32)

// Who may read the file is the folder's access list there, not a mode.
std::optional<std::string> readToken(const std::string& utf8Path, std::string& why)
{
    std::ifstream in(pathFromUtf8(utf8Path), std::ios::binary);
    if (!in) {
        why = "token file " + utf8Path + " cannot be opened";
        return std::nullopt;
    }
    std::string text(kMaxTokenFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the stream's fail state, yet gcount() still tells how
    // many bytes arrived.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return firstLine(text, utf8Path, why);
}

#else

std::optional<std::string> readToken(const std::string& utf8Path, std::string& why)
{
    // Non-blocking, so that a named pipe cannot hold the open.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        why = "token file " + utf8Path + " cannot be opened: " + std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    // Failures after the open are collected here, so that the descriptor is closed at one place
    // before any return.
    std::string problem;
    struct stat st {};
    // The mode of the file opened, not of whatever the name points at later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "token file " + utf8Path + " is not a plain file";
    } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        // Four octal digits and the ending zero fit. Mode 0644 is refused and shown as "0644",
        // while 0600 has no group or other bits and passes.
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        problem = "token file " + utf8Path + " is open to other users (mode " + mode +
                  "); make it the owner's alone: chmod 600 " + utf8Path;
    } else {
        text.resize(kMaxTokenFileBytes + 1);
        std::size_t got = 0;
        // read() may deliver less than asked, so it goes on until end of file or a full buffer; a
        // call interrupted by a signal is repeated.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem = "token file " + utf8Path + " cannot be read: " + std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
    }
    ::close(fd);
    if (!problem.empty()) {
        why = problem;
        return std::nullopt;
    }
    return firstLine(text, utf8Path, why);
}

#endif

}  // namespace kvt::platform
