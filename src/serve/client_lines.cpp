/*
 * Turns a client's byte stream into commands and ready-made answers, in the order their lines
 * ended. Bytes gather until a line end, then the whole line is judged: against the token while one
 * is expected, as text afterwards. All state carries over between feeds, so a line or its "\r\n"
 * may be split at any byte. Closing is final: it drops what is held, and later feeds return
 * nothing.
 */
#include "serve/client_lines.h"

namespace kvt::serve {

namespace {

const std::string kOverlong = "error: line longer than " + std::to_string(kMaxLineBytes) + " bytes";

}  // namespace

bool isUtf8(std::string_view s)
{
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        // The first continuation byte's range rules out overlong forms,
        // surrogates and code points beyond U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            // E0 9F BF would spell U+07FF, which fits in two bytes, and ED A0 80 would spell the
            // surrogate U+D800; these two bounds refuse both.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // Besides refusing a sequence cut short, this keeps the reads of s[i + 1] and beyond
        // inside the text.
        if (n - i < len) return false;
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        if (c1 < lo || c1 > hi) return false;
        for (std::size_t k = 2; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

ClientLines::ClientLines(std::string token)
{
    // An empty expected_ is what the other methods read as "no authentication needed", so an empty
    // token must not become "auth ".
    if (!token.empty()) expected_ = "auth " + token;
}

std::size_t ClientLines::heldLimit() const
{
    // Before authentication a bound that no token reaches: a tighter one,
    // the token's own length, would tell it by when the client is closed.
    return expected_.empty() ? kMaxLineBytes : kMaxAuthLineBytes;
}

FedLines ClientLines::feed(std::string_view bytes)
{
    FedLines out;
    while (!closed() && !bytes.empty()) {
        // The "\n" may come in a later feed than its "\r"; without this flag it would end a
        // second, empty line.
        if (afterCr_) {
            afterCr_ = false;
            if (bytes.front() == '\n') {
                bytes.remove_prefix(1);
                continue;
            }
        }
        const std::size_t end = bytes.find_first_of("\r\n");
        const std::string_view part = bytes.substr(0, end);
        lineBytes_ += part.size();
        if (!dropping_ && !part.empty()) {
            // Tested before appending, so line_ never outgrows the limit; a line of exactly 65536
            // bytes is still kept.
            if (line_.size() + part.size() <= heldLimit()) {
                line_.append(part);
            } else if (!expected_.empty()) {
                close(out, CloseReason::NotAuthenticated, "error: authentication required");
                break;
            } else {
                dropping_ = true;
                std::string().swap(line_);
            }
        }
        // Checked before the line end is looked at, so a line past 1048576 bytes closes the client
        // even when its end is in the same chunk.
        if (dropping_ && lineBytes_ > kMaxEndlessBytes) {
            close(
                out, CloseReason::EndlessLine,
                "error: line longer than " + std::to_string(kMaxEndlessBytes) + " bytes, closing");
            break;
        }
        if (end == std::string_view::npos) break;
        afterCr_ = bytes[end] == '\r';
        endLine(out);
        bytes.remove_prefix(end + 1);
    }
    return out;
}

FedLines ClientLines::expire()
{
    FedLines out;
    if (awaitingAuth())
        close(out, CloseReason::AuthTimedOut,
              "error: no auth within " + std::to_string(kAuthDeadlineSeconds) + " s, closing");
    return out;
}

void ClientLines::endLine(FedLines& out)
{
    lineBytes_ = 0;
    if (dropping_) {
        dropping_ = false;
        bad(out, kOverlong);
        return;
    }
    std::string line = std::move(line_);
    // A moved-from string has unspecified contents, and the next line must start empty.
    line_.clear();
    if (!expected_.empty()) {
        if (!authenticates(line)) {
            close(out, CloseReason::NotAuthenticated, "error: authentication required");
            return;
        }
        // From here on lines are taken as commands, and heldLimit() rises from 8192 to 65536
        // bytes.
        expected_.clear();
        out.items.push_back({ClientInput::Kind::Answer, "ok"});
        return;
    }
    if (line.find('\0') != std::string::npos) {
        bad(out, "error: NUL byte in line");
    } else if (!isUtf8(line)) {
        bad(out, "error: line is not UTF-8");
    } else {
        // An empty line passes both checks, so it too is a command and resets the count.
        badInARow_ = 0;
        out.items.push_back({ClientInput::Kind::Command, std::move(line)});
    }
}

void ClientLines::bad(FedLines& out, std::string answer)
{
    out.items.push_back({ClientInput::Kind::Answer, std::move(answer)});
    // The answer is queued first, so the eighth bad line in a row still gets its own before the
    // closing text.
    if (++badInARow_ >= kBadLinesInARow)
        close(out, CloseReason::BadLines, "error: too many bad lines, closing");
}

void ClientLines::close(FedLines& out, CloseReason why, std::string line)
{
    closed_ = why;
    std::string().swap(line_);
    std::string().swap(expected_);
    out.close = why;
    out.closing = std::move(line);
}

// As long whatever the line holds, so that its time tells nothing of how
// much of the token a guess got right.
bool ClientLines::authenticates(std::string_view line) const
{
    // The loop looks at expected_.size() bytes only: without the length test, "auth abcd" would
    // pass for "auth abc".
    unsigned diff = line.size() != expected_.size() ? 1u : 0u;
    for (std::size_t i = 0; i < expected_.size(); ++i) {
        const char got = i < line.size() ? line[i] : '\0';
        diff |= static_cast<unsigned char>(expected_[i] ^ got);
    }
    return diff == 0;
}

}  // namespace kvt::serve
