// Fuzz target: the reply assembler on arbitrary byte streams.
//
// The first two bytes choose the run mode and the expected address; the rest
// is the line. Besides not crashing, every reply must agree with its bytes:
// the line is rebuilt from the eight bytes independently and compared, the
// state stays inside its ranges, and feeding the stream in two pieces gives
// the same replies.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/reply_assembler.h"

namespace {

using kvt::ReplyAssembler;
using kvt::RunMode;

[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "reply assembler: %s: %s\n", what, detail.c_str());
    std::abort();
}

std::string hex2(std::uint8_t b)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[b >> 4], digits[b & 0xF]};
}

// The log line of a reply, from its bytes.
std::string lineOf(const kvt::Reply& r)
{
    std::string s = "#" + hex2(r.bytes[1]) + " ";
    std::size_t first = 3;
    if (!r.letterTaken) {
        s += hex2(r.bytes[2]) + " ";
    } else if (r.bytes[2] == 'k' && r.bytes[3] == 'o') {
        s += "ok ";
        first = 4;
    } else {
        s += static_cast<char>(r.bytes[2]);
        s += ' ';
    }
    for (std::size_t i = first; i < 8; ++i) s += hex2(r.bytes[i]) + " ";
    return s + "\r\n";
}

void checkState(const ReplyAssembler& a)
{
    if (a.frameIndex() < 0 || a.frameIndex() > 7) fail("frameIndex", std::to_string(a.frameIndex()));
    if (a.framePhase() < 0 || a.framePhase() > 3) fail("framePhase", std::to_string(a.framePhase()));
    if (a.markerCount() < 0 || a.markerCount() > 4)
        fail("markerCount", std::to_string(a.markerCount()));
    if (a.frameIndex() == 0 && a.framePhase() != 0) fail("phase outside a reply", "");
    if (a.replyText().size() > 32) fail("reply text too long", a.replyText());
}

std::vector<std::string> run(const std::uint8_t* data, std::size_t n, RunMode mode,
                             std::uint8_t current, std::size_t cut, ReplyAssembler& a)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == cut) checkState(a);
        if (a.feed(data[i], mode, current)) {
            const kvt::Reply& r = a.reply();
            if (r.bytes[0] != '#') fail("reply without '#'", r.line);
            const bool mustTake = mode != RunMode::Sequential || r.bytes[1] == current;
            if (r.letterTaken != mustTake) fail("letter taken", r.line);
            if (mode != RunMode::Sequential && r.replyAddress != r.bytes[1])
                fail("kept address", r.line);
            if (r.line != lineOf(r)) fail("line differs from bytes", r.line + " vs " + lineOf(r));
            lines.push_back(r.line);
        }
        checkState(a);
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const RunMode mode = static_cast<RunMode>(data[0] & 3);
    const std::uint8_t current = data[1] & 0x0F;
    data += 2;
    size -= 2;

    ReplyAssembler whole;
    const auto expected = run(data, size, mode, current, size, whole);

    // The same stream delivered in two pieces, to a fresh assembler, with the
    // state carried across: same replies.
    ReplyAssembler pieces;
    const std::size_t cut = size ? data[0] % (size + 1) : 0;
    auto got = run(data, cut, mode, current, cut, pieces);
    auto rest = run(data + cut, size - cut, mode, current, 0, pieces);
    got.insert(got.end(), rest.begin(), rest.end());
    if (got != expected) fail("pieces differ", std::to_string(cut));
    return 0;
}
