/*
 * Converts programs to and from their text form and moves that text through files in chunks. The
 * reader takes pieces through feed(), either a whole plain line at once or byte by byte through
 * the scanners, and field_ tells both ways which value of the step the line holds. finish() has to
 * follow the last piece, before the steps and the ignored count are taken. Writing builds the
 * lines in a buffer and passes them to a file replacement, which must be begun, written and then
 * committed.
 */
#include "program/program_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/file_path.h"
#include "platform/file_replacement.h"
#include "base/timing.h"

namespace kvt {

namespace fs = std::filesystem;

// ---- Reader

// A whole line of the plain form the writer produces ("-12", "10.000000"),
// entirely within this piece, is read at once; anything else goes through the
// scanners byte by byte. Both give the same value.
const char* ProgramFileReader::plainLine(const char* p, const char* end)
{
    // Works on a copy of the pointer and stores nothing until the line end is found, so after a
    // nullptr the scanners can start again from the line's first byte.
    const char* q = p;
    if (field_ < 8) {
        const bool negative = q < end && *q == '-';
        if (negative) ++q;
        const char* const digits = q;
        // Ten digits cannot overflow 64 bits, and saturatedInt cuts the result to range:
        // "3000000000" becomes 2147483647. An eleventh digit fails the line end test and leaves
        // the line to the scanner.
        std::int64_t v = 0;
        while (q < end && q - digits < 10 && isDecimalDigit(*q)) v = v * 10 + (*q++ - '0');
        if (q == digits) return nullptr;
        if (q < end && *q == '\r') ++q;
        if (q == end || *q != '\n') return nullptr;
        storeInt(saturatedInt(negative, v));
    } else {
        while (q < end && q - p < 40 && (isDecimalDigit(*q) || *q == '.' || *q == '-')) ++q;
        const char* const numberEnd = q;
        if (q < end && *q == '\r') ++q;
        if (q == end || *q != '\n') return nullptr;
        double v = 0;
        const auto r = std::from_chars(p, numberEnd, v, std::chars_format::fixed);
        // The whole run of characters has to be one number: "1.2.3" stops early at the second
        // point and goes to the scanner, as does an empty line.
        if (r.ec != std::errc{} || r.ptr != numberEnd) return nullptr;
        step_.signedTravel = v;
    }
    nextField();
    return q + 1;
}

void ProgramFileReader::feed(const char* p, std::size_t n)
{
    const char* const end = p + n;
    while (p < end) {
        // Only at the start of a line: once a scanner has taken bytes, the rest of that line must
        // go the same way, even when it arrives in a later piece.
        if (!inLine_) {
            if (const char* next = plainLine(p, end)) {
                p = next;
                continue;
            }
        }
        if (skipping_ && *p != '\n') {
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            // No LF in this piece: the rest is dropped, and skipping_ stays set for the next one.
            if (!lf) return;
            p = static_cast<const char*>(lf);
        }
        const char c = *p++;
        if (c == '\n') {
            endLine();
            continue;
        }
        inLine_ = true;
        // The byte that ends the number is already consumed here. In "12 mm" the blank after 12
        // starts the skipping, and the value waits in the scanner until endLine().
        if (!(field_ < 8 ? int_.feed(c) : number_.feed(c))) skipping_ = true;
    }
}

void ProgramFileReader::storeInt(std::int32_t v)
{
    const auto byte = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF);
    switch (field_) {
        case 0:
            step_.address = byte;
            break;
        case 1:
            step_.direction = byte;
            break;
        case 2:
            step_.speedIndex = byte;
            break;
        case 7:
            // As the panel's own field allows: a longer hold is no program's.
            step_.delayMs = std::min(v, kMaxDelayMs);
            break;
        default:
            // Fields 3 to 6 go to pulse bytes 0 to 3. Field 8, the travel, never comes here, since
            // both callers test for field_ < 8.
            step_.pulseBytes[static_cast<std::size_t>(field_ - 3)] = byte;
            break;
    }
}

void ProgramFileReader::nextField()
{
    inLine_ = skipping_ = false;
    if (++field_ == 9) {
        // step_ is not cleared afterwards: the next nine lines overwrite each of its members
        // before it is pushed again.
        steps_.push_back(step_);
        field_ = 0;
    }
}

void ProgramFileReader::endLine()
{
    if (field_ < 8) {
        storeInt(int_.value());
        int_.reset();
    } else {
        step_.signedTravel = number_.value();
        number_.reset();
    }
    nextField();
}

void ProgramFileReader::finish()
{
    // A file that ends with LF has no line open here, so no empty extra line is counted.
    if (inLine_) endLine();
    if (field_ > 0) {
        // field_ is the number of lines read of the unfinished step: a file of 11 lines gives one
        // step and 2 ignored lines.
        ignored_ += static_cast<std::uint64_t>(field_);
        field_ = 0;
    }
}

// ---- Writer

void appendStepLines(std::string& out, const ProgramStep& s)
{
    // Eight integers of at most 11 characters and a travel in "%f" form of at
    // most 317, each with its CR LF.
    char buf[8 * 13 + 330];
    std::size_t n = 0;
    auto endLine = [&] {
        buf[n++] = '\r';
        buf[n++] = '\n';
    };
    auto line = [&](std::int32_t v) {
        // 11 characters hold the longest value, "-2147483648".
        n = static_cast<std::size_t>(std::to_chars(buf + n, buf + n + 11, v).ptr - buf);
        endLine();
    };
    // The order of these lines must match the field numbers in storeInt(), or saved programs would
    // read back with their values swapped.
    line(s.address);
    line(s.direction);
    line(s.speedIndex);
    for (std::uint8_t b : s.pulseBytes) line(b);
    line(s.delayMs);
    // Always a "." as the point, whatever the locale. Digits past the sixth decimal are rounded
    // away, so a travel can read back slightly different.
    auto r = std::to_chars(buf + n, buf + n + 320, s.signedTravel, std::chars_format::fixed, 6);
    n = static_cast<std::size_t>(r.ptr - buf);
    endLine();
    out.append(buf, n);
}

std::string programFileText(const std::vector<ProgramStep>& steps)
{
    std::string out;
    out.reserve(steps.size() * 40);
    for (const ProgramStep& s : steps) appendStepLines(out, s);
    return out;
}

std::string withExtension(const std::string& path, const std::string& ext)
{
    // With ".txt", "a.txt.bak" therefore stays as it is.
    return path.find(ext) == std::string::npos ? path + ext : path;
}

std::string fileTitle(const std::string& path)
{
#if defined(_WIN32)
    const char* const separators = "/\\";
#else
    const char* const separators = "/";
#endif
    const std::size_t slash = path.find_last_of(separators);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "a.b.txt" gives "a.b", and ".txt" gives an empty title.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// ---- Files

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string reason(int err)
{
    // A failure that left errno at 0 is reported as an I/O error, as the message for 0 would read
    // like success.
    return std::generic_category().message(err != 0 ? err : EIO);
}

}  // namespace

std::optional<std::string> writeProgramFile(const std::string& path,
                                            const std::vector<ProgramStep>& steps,
                                            const FileProgress& progress)
{
    platform::FileReplacement file;
    if (auto failed = file.begin(path)) return failed;

    constexpr std::size_t kChunk = 1 << 20;
    std::string buf;
    // A step is added only while the buffer is below kChunk and takes less than 1024 bytes, so the
    // buffer never has to grow.
    buf.reserve(kChunk + 1024);
    const std::uint64_t total = steps.size();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        appendStepLines(buf, steps[i]);
        if (buf.size() >= kChunk) {
            if (auto failed = file.write(buf.data(), buf.size())) return failed;
            buf.clear();
            if (progress) progress(i + 1, total);
        }
    }
    if (auto failed = file.write(buf.data(), buf.size())) return failed;
    // Full progress is reported only once the commit has succeeded.
    if (auto failed = file.commit()) return failed;
    if (progress) progress(total, total);
    return std::nullopt;
}

std::optional<std::string> readProgramFile(const std::string& path, ProgramFileContent& out,
                                           const FileProgress& progress)
{
    const fs::path p = platform::pathFromUtf8(path);
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    // A missing file passes this test, so its reason comes from the failed open below.
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
        if (fs::is_directory(st)) return std::make_error_code(std::errc::is_a_directory).message();
        return std::string("not a regular file");
    }
    errno = 0;
    FilePtr f(platform::openFile(path, "rb"));
    if (!f) return reason(errno);
    // The size only serves the buffer and the progress display; the loop reads until fread comes
    // back short, whatever the size said.
    std::uint64_t total = fs::file_size(p, ec);
    if (ec) total = 0;

    ProgramFileReader reader;
    // A small file takes a small buffer; it is left uninitialized, only what
    // fread filled is read.
    const std::size_t chunk =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(total + 1, 4096, 1 << 18));
    // The one byte above the file size lets a 5000 byte file end with a single short read.
    const std::unique_ptr<char[]> buf(new char[chunk]);
    std::uint64_t done = 0;
    for (;;) {
        errno = 0;
        const std::size_t n = std::fread(buf.get(), 1, chunk, f.get());
        // Taken at once, because feeding the reader or the progress callback may change errno.
        const int err = errno;
        reader.feed(buf.get(), n);
        done += n;
        if (progress && n > 0) progress(done, total);
        if (n < chunk) {
            if (std::ferror(f.get())) return reason(err);
            break;
        }
    }
    reader.finish();
    // The result is touched only here, so a failed read leaves the caller's content as it was.
    out.ignoredLines = reader.ignoredLines();
    out.steps = reader.takeSteps();
    return std::nullopt;
}

}  // namespace kvt
