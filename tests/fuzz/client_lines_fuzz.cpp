// Fuzz target: a served client's bytes, cut into command lines.
//
// The first byte chooses a token or none, and whether the rest is taken as
// it is or as (byte, count) pairs, each byte repeated up to 130 KiB times (in
// all not much more than 1 MiB), so that lines past the limit and endless
// lines are reached. The stream is fed in pieces of random sizes. Whatever it
// holds: no line out is longer than the limit, holds a NUL, a CR or a
// newline, or is not UTF-8 (checked by decoding here); answers are error
// lines, or one "ok" that opens an authenticated client; no more than one
// line's bytes are held; nothing comes out once the client is closed; the
// auth deadline closes a client only while it waits; and feeding the stream
// whole gives the same.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "serve/client_lines.h"

namespace {

using kvt::serve::ClientInput;
using kvt::serve::ClientLines;
using kvt::serve::CloseReason;
using kvt::serve::FedLines;
using kvt::serve::kMaxEndlessBytes;
using kvt::serve::kMaxLineBytes;

[[noreturn]] void fail(const char* what, std::string_view detail)
{
    std::fprintf(stderr, "client lines: %s: %.200s\n", what, std::string(detail).c_str());
    std::abort();
}

// Decodes code points; each must be in its shortest form, no surrogate, and
// at most U+10FFFF.
bool decodes(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int extra = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (extra > 0 && i + extra >= s.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += 1 + extra;
    }
    return true;
}

struct Run {
    std::vector<ClientInput> items;
    CloseReason close = CloseReason::None;
    std::string closing;
};

bool same(const Run& a, const Run& b)
{
    if (a.close != b.close || a.closing != b.closing || a.items.size() != b.items.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (a.items[i].kind != b.items[i].kind || a.items[i].text != b.items[i].text) return false;
    return true;
}

void check(const FedLines& fed, bool withToken, Run& run)
{
    if (run.close != CloseReason::None && (!fed.items.empty() || fed.close != CloseReason::None))
        fail("output after closing", run.closing);
    for (const ClientInput& i : fed.items) {
        const bool first = run.items.empty();
        if (i.kind == ClientInput::Kind::Command) {
            if (withToken && first) fail("a command before authentication", i.text);
            if (i.text.size() > kMaxLineBytes) fail("line too long", i.text.substr(0, 80));
            if (i.text.find('\0') != std::string::npos) fail("NUL in a line", i.text);
            if (i.text.find_first_of("\r\n") != std::string::npos) fail("line end in a line", i.text);
            if (!decodes(i.text)) fail("not UTF-8", i.text);
        } else if (i.text == "ok") {
            if (!withToken || !first) fail("ok not opening an authenticated client", "");
        } else if (i.text.rfind("error: ", 0) != 0) {
            fail("answer not an error", i.text);
        }
        run.items.push_back(i);
    }
    if (fed.close != CloseReason::None) {
        if (fed.closing.rfind("error: ", 0) != 0) fail("closing line", fed.closing);
        run.close = fed.close;
        run.closing = fed.closing;
    }
}

// One buffer for every run: a stream of a megabyte made afresh each time
// would cost more than the lines it holds.
std::string_view streamOf(const std::uint8_t* data, std::size_t size, bool expand)
{
    if (!expand) return {reinterpret_cast<const char*>(data), size};
    // Just past the longest line a client is let send without its end.
    const std::size_t most = kMaxEndlessBytes + kMaxLineBytes;
    static std::string s;
    s.clear();
    for (std::size_t i = 0; i + 1 < size && s.size() < most; i += 2) {
        // A newline is never repeated: many empty lines are no longer ones.
        const std::size_t n =
            data[i + 1] == 0 || data[i] == '\n' ? 1 : std::size_t{data[i + 1]} * 512;
        s.append(std::min(n, most - s.size()), static_cast<char>(data[i]));
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const bool withToken = data[0] & 1;
    const bool expand = data[0] & 2;
    std::uint32_t seed = 0x9E3779B9u ^ data[0];
    const std::string_view stream = streamOf(data + 1, size - 1, expand);
    const std::string token = withToken ? "k9Qz4TfW2pLx7RvB1mN8sC5d" : "";

    ClientLines pieces(token);
    Run run;
    std::string_view rest = stream;
    while (!rest.empty()) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // Mostly small reads, now and then a large one.
        const std::size_t n = std::min<std::size_t>(
            rest.size(), (seed & 7) == 0 ? 1 + (seed >> 8) % 200000 : 1 + (seed >> 8) % 64);
        check(pieces.feed(rest.substr(0, n)), withToken, run);
        if (pieces.held() > kMaxLineBytes + 1) fail("held too much", std::to_string(pieces.held()));
        if ((run.close != CloseReason::None) != pieces.closed()) fail("closed differs", "");
        rest.remove_prefix(n);
    }

    // The auth deadline at the end: closes a client still waiting, no other.
    const bool waiting = pieces.awaitingAuth();
    check(pieces.expire(), withToken, run);
    if (waiting != (run.close == CloseReason::AuthTimedOut)) fail("the deadline closed the wrong client", "");

    ClientLines whole(token);
    Run once;
    check(whole.feed(stream), withToken, once);
    check(whole.expire(), withToken, once);
    if (!same(run, once)) fail("pieces differ from the whole", "");
    return 0;
}
