// The reply assembler on its own: byte streams in, log lines and bytes out.
#include <gtest/gtest.h>

#include <random>

#include "link/reply_assembler.h"
#include "rig/rig.h"

namespace kvt::test {
namespace {

// A copy of what the assembler reported at the moment a reply was complete, because its own reply
// is replaced by the next one.
struct Decoded {
    std::string line;
    bool taken;
    std::uint8_t replyAddress;
};

// Feeds the bytes one at a time; feed returns true on the byte that completes a reply. The
// assembler is passed by reference, so a reply begun in one call can be finished in the next, even
// under another run mode.
std::vector<Decoded> decode(ReplyAssembler& a, const Bytes& in, RunMode mode = RunMode::Sequential,
                            std::uint8_t current = 1)
{
    std::vector<Decoded> out;
    for (std::uint8_t b : in)
        if (a.feed(b, mode, current))
            out.push_back({a.reply().line, a.reply().letterTaken, a.reply().replyAddress});
    return out;
}

// Starts from a fresh assembler, so nothing is left over from an earlier stream.
std::vector<std::string> lines(const Bytes& in, RunMode mode = RunMode::Sequential,
                               std::uint8_t current = 1)
{
    ReplyAssembler a;
    std::vector<std::string> out;
    for (const auto& d : decode(a, in, mode, current)) out.push_back(d.line);
    return out;
}

using Lines = std::vector<std::string>;

// One stream and the lines it must give. The current address matters in sequential mode, where a
// reply from another address has its letter logged as hex. An empty list means that no reply may
// complete.
struct Case {
    const char* name;
    Bytes in;
    RunMode mode;
    std::uint8_t current;
    Lines expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the structure.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Decoding : public ::testing::TestWithParam<Case> {};

TEST_P(Decoding, GivesTheLoggedLines)
{
    const Case& c = GetParam();
    EXPECT_EQ(lines(c.in, c.mode, c.current), c.expected);
}

const RunMode Seq = RunMode::Sequential;

// A reply is a marker (A4 or A5), one filler byte, then eight bytes: 23, the address, a letter and
// five data bytes. The filler is consumed whatever its value, so a 23 straight after the marker
// does not open a reply. A taken k followed at once by o is logged as ok; after m, or when the
// letter is not taken, the o stays hex.
INSTANTIATE_TEST_SUITE_P(
    Cases, Decoding,
    ::testing::Values(
        Case{"DirectionAck", {0xA4, 0x00, 0x23, 0x01, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00}, Seq, 1,
             {"#01 D 00 01 00 00 00 \r\n"}},
        Case{"HashRightAfterMarker", {0xA4, 0x23, 0x01, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00},
             Seq, 1, {}},
        Case{"OtherMarkerAnyFiller", {0xA5, 0x7E, 0x23, 0x01, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00},
             Seq, 1, {"#01 D 00 01 00 00 00 \r\n"}},
        Case{"OtherAddressInSequentialIsHex",
             {0xA4, 0x00, 0x23, 0x03, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00}, Seq, 1,
             {"#03 44 00 01 00 00 00 \r\n"}},
        Case{"RestartNotice", {0xA4, 0x00, 0x23, 0x02, 0x6B, 0x6F, 0xEF, 0x00, 0x00, 0x00}, Seq, 2,
             {"#02 ok EF 00 00 00 \r\n"}},
        Case{"EndOfMove", {0xA4, 0x00, 0x23, 0x01, 'k', 'o', 0x00, 0x00, 0x00, 0x00}, Seq, 1,
             {"#01 ok 00 00 00 00 \r\n"}},
        Case{"ApertureEndKeepsItsO", {0xA4, 0x00, 0x23, 0x01, 'm', 'o', 0x00, 0x00, 0x00, 0x00},
             Seq, 1, {"#01 m 6F 00 00 00 00 \r\n"}},
        Case{"UntakenKIsNotJoined", {0xA4, 0x00, 0x23, 0x05, 'k', 'o', 0xEF, 0x00, 0x00, 0x00},
             Seq, 1, {"#05 6B 6F EF 00 00 00 \r\n"}},
        Case{"KWithoutO", {0xA4, 0x00, 0x23, 0x01, 'k', 0x00, 'o', 0x00, 0x00, 0x00}, Seq, 1,
             {"#01 k 00 6F 00 00 00 \r\n"}},
        Case{"SynchronizedTakesAnyAddress",
             {0xA5, 0x00, 0x23, 0x03, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00}, RunMode::Sync2, 1,
             {"#03 D 00 01 00 00 00 \r\n"}},
        Case{"GarbageBeforeAndAfter",
             {0x23, 0x00, 0xFF, 0xA4, 0x11, 0x23, 0x01, 0x53, 0x00, 0x13, 0x00, 0x00, 0x00, 0x23,
              0x23},
             Seq, 1, {"#01 S 00 13 00 00 00 \r\n"}},
        Case{"MarkerInsideReplyStartsNothing",
             {0xA4, 0x00, 0x23, 0x01, 0x44, 0xA4, 0x00, 0x23, 0x01, 0x44, 0x00, 0x00, 0x00},
             Seq, 1, {"#01 D A4 00 23 01 44 \r\n"}},
        Case{"LastDataByteArmsTheMarker",
             {0xA4, 0x00, 0x23, 0x01, 0x44, 0x00, 0x01, 0x00, 0x00, 0xA4, 0x00, 0x23, 0x01, 0x53,
              0x00, 0x05, 0x00, 0x00, 0x00},
             Seq, 1, {"#01 D 00 01 00 00 A4 \r\n", "#01 S 00 05 00 00 00 \r\n"}},
        Case{"RepeatedMarkerCountsFromTheLast",
             {0xA4, 0xA5, 0x00, 0x23, 0x01, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00}, Seq, 1,
             {"#01 D 00 01 00 00 00 \r\n"}},
        // Two bytes lost: the reply completes with the next reply's marker and
        // filler, and that reply is lost for want of a marker.
        Case{"LostBytesCompleteWithTheNext",
             {0xA4, 0x00, 0x23, 0x01, 0x44, 0x00, 0x01, 0x00, 0xA4, 0x00, 0x23, 0x01, 0x53, 0x00,
              0x05, 0x00, 0x00, 0x00},
             Seq, 1, {"#01 D 00 01 00 A4 00 \r\n"}},
        Case{"CurrentAddressZeroMatchesAddressZero",
             {0xA4, 0x00, 0x23, 0x00, 0x47, 0x00, 0x00, 0x00, 0x00, 0x00}, Seq, 0,
             {"#00 G 00 00 00 00 00 \r\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One assembler handles both replies. The first, from address 3 while 1 is current, is not taken,
// so the kept address is still 0. The second arrives in a synchronized mode, is taken, and
// replaces the letter.
TEST(Assembler, ReportsBytesTakenLetterAndKeptAddress)
{
    ReplyAssembler a;
    auto out = decode(a, {0xA4, 0x00, 0x23, 0x03, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].taken);
    EXPECT_EQ(a.reply().bytes, (std::array<std::uint8_t, 8>{0x23, 3, 0x44, 0, 1, 0, 0, 0}));
    EXPECT_EQ(a.replyAddress(), 0);  // not kept in sequential mode

    out = decode(a, {0xA4, 0x00, 0x23, 0x04, 'k', 'o', 0, 0, 0, 0}, RunMode::Sync4, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].taken);
    EXPECT_EQ(out[0].replyAddress, 4);
    EXPECT_EQ(a.reply().letter(), 'k');
    EXPECT_EQ(a.replyLetter(), 'k');
}

// The stream is split just after the address byte. Address 3 does not match the current 1, so
// sequential mode would log 44; the D shows that the decision made under Sync2 holds for the rest
// of the reply.
TEST(Assembler, RunModeCountsWhenTheAddressByteArrives)
{
    ReplyAssembler a;
    const Bytes head{0xA4, 0x00, 0x23, 0x03};
    const Bytes tail{0x44, 0x00, 0x01, 0x00, 0x00, 0x00};
    EXPECT_TRUE(decode(a, head, RunMode::Sync2).empty());
    auto out = decode(a, tail, RunMode::Sequential);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].taken);
    EXPECT_EQ(out[0].line, "#03 D 00 01 00 00 00 \r\n");
}

// The tables give the state after each byte. The marker count is 1 on the marker, 2 on the filler
// and cleared by 23. The index then counts the bytes of the reply and returns to 0 with the
// eighth; the phase is 1 after the address, 2 after the letter and 3 during the data.
TEST(Assembler, StateRunsThroughItsPhases)
{
    ReplyAssembler a;
    const Bytes in{0xA4, 0x00, 0x23, 0x01, 0x44, 0x00, 0x01, 0x00, 0x00, 0x00};
    const int index[] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 0};
    const int phase[] = {0, 0, 0, 1, 2, 3, 3, 3, 3, 0};
    const int marker[] = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < in.size(); ++i) {
        a.feed(in[i], RunMode::Sequential, 1);
        EXPECT_EQ(a.frameIndex(), index[i]) << i;
        EXPECT_EQ(a.framePhase(), phase[i]) << i;
        EXPECT_EQ(a.markerCount(), marker[i]) << i;
    }
    // Outside a reply the marker count climbs to 4 and stays.
    for (std::uint8_t b : {0xA5, 0x01, 0x02, 0x03, 0x04}) a.feed(b, RunMode::Sequential, 1);
    // Five bytes went in: A5 sets the count to 1, the next three raise it to 4, and the last
    // leaves it there.
    EXPECT_EQ(a.markerCount(), 4);
    EXPECT_EQ(a.frameIndex(), 0);
}

TEST(Assembler, SameRepliesHoweverTheStreamIsCut)
{
    // Two replies, one with a trailing marker, with noise between them.
    const Bytes in{0x00, 0xA4, 0x00, 0x23, 0x01, 0x44, 0x00, 0x01, 0x00, 0x00, 0xA5, 0x00, 0x23,
                   0x01, 'k',  'o',  0xEF, 0x00, 0x00, 0x00, 0x23, 0xA4, 0x23, 0x23};
    const auto whole = lines(in);
    // The uncut stream must really give two replies, otherwise the loop would only compare empty
    // lists. The closing A4 23 23 opens a third reply that never completes.
    ASSERT_EQ(whole.size(), 2u);
    // Both ends are included, so the first or the second part may be empty.
    for (std::size_t cut = 0; cut <= in.size(); ++cut) {
        ReplyAssembler a;
        Lines got;
        for (const auto& d : decode(a, Bytes(in.begin(), in.begin() + cut))) got.push_back(d.line);
        for (const auto& d : decode(a, Bytes(in.begin() + cut, in.end()))) got.push_back(d.line);
        EXPECT_EQ(got, whole) << "cut at " << cut;
    }
}

// The text is dropped after the letter, when the address and letter have already been taken in.
// The finished line must still contain them, so it cannot depend on the text that was dropped.
TEST(Assembler, DroppingTheTextLeavesAReplyInProgressWhole)
{
    ReplyAssembler a;
    decode(a, {0xA4, 0x00, 0x23, 0x01, 0x44});
    a.dropText();
    auto out = decode(a, {0x00, 0x01, 0x00, 0x00, 0x00});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].line, "#01 D 00 01 00 00 00 \r\n");
    a.dropText();
    EXPECT_EQ(a.replyText(), "");
}

}  // namespace
}  // namespace kvt::test
