// A client's bytes on the shared line's socket: what comes out as commands,
// what is answered in their place, and when the client is closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/client_lines.h"

namespace kvt::serve {
namespace {

// Commands as they are, answers after "< ", the line sent before closing
// after "close ".
void collect(const FedLines& fed, std::vector<std::string>& out)
{
    for (const ClientInput& i : fed.items)
        out.push_back(i.kind == ClientInput::Kind::Command ? i.text : "< " + i.text);
    if (fed.close != CloseReason::None) out.push_back("close " + fed.closing);
}

std::vector<std::string> whole(ClientLines& c, const std::string& bytes)
{
    std::vector<std::string> out;
    collect(c.feed(bytes), out);
    return out;
}

std::vector<std::string> byteByByte(ClientLines& c, const std::string& bytes)
{
    std::vector<std::string> out;
    for (char ch : bytes) collect(c.feed(std::string(1, ch)), out);
    return out;
}

struct Case {
    const char* what;
    std::string token;
    std::string in;
    std::vector<std::string> out;
};

const std::string kLong = "error: line longer than 65536 bytes";
const std::string kNul = "error: NUL byte in line";
const std::string kAuth = "close error: authentication required";

// However the bytes are cut into reads, the same lines come out.
TEST(ClientLines, LinesComeOutWholeHoweverTheBytesArrive)
{
    const std::string max(kMaxLineBytes, 'a');
    const std::vector<Case> cases = {
        {"several in one read", "", "status\nposition 1\n", {"status", "position 1"}},
        {"an unfinished line waits", "", "status\nposi", {"status"}},
        {"a CRLF ending", "", "status\r\n\r\n", {"status", ""}},
        {"a lone CR is the line's", "", "a\rb\r\r\n", {"a\rb\r"}},
        {"a character of three bytes", "", "move \xE4\xB8\xAD\n", {"move \xE4\xB8\xAD"}},
        {"exactly the longest line", "", max + "\n" + max + "\r\n", {max, max}},
        {"one byte more", "", max + "b\nstatus\n", {"< " + kLong, "status"}},
        {"a CR past the limit that does not end it",
         "",
         max + "\rx\nstatus\n",
         {"< " + kLong, "status"}},
        {"a NUL", "", std::string("mo\0ve\nstatus\n", 13), {"< " + kNul, "status"}},
        {"a NUL in an overlong line", "", max + std::string(1, '\0') + "\n", {"< " + kLong}},
        {"auth first", "s3cret", "auth s3cret\r\nstatus\n", {"< ok", "status"}},
        {"auth again is a command",
         "s3cret",
         "auth s3cret\nauth s3cret\n",
         {"< ok", "auth s3cret"}},
        {"a wrong token", "s3cret", "auth s3creT\nstatus\n", {kAuth}},
        {"a shorter token", "s3cret", "auth s3cre\n", {kAuth}},
        {"a blank after the token", "s3cret", "auth s3cret \n", {kAuth}},
        {"a command before auth", "s3cret", "status\nauth s3cret\n", {kAuth}},
        {"an empty line before auth", "s3cret", "\nauth s3cret\n", {kAuth}},
        {"too long for auth, before its end", "s3cret", "auth s3cret and more", {kAuth}},
        {"auth without a token is a command", "", "auth s3cret\n", {"auth s3cret"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientLines a(c.token), b(c.token);
        EXPECT_EQ(whole(a, c.in), c.out);
        EXPECT_EQ(byteByByte(b, c.in), c.out);
        EXPECT_EQ(a.closed(), b.closed());
    }
}

TEST(ClientLines, OnlyStrictUtf8IsALine)
{
    const std::vector<std::string> good = {
        "\xC3\xA9",          // é
        "\xF0\x9D\x84\x9E",  // U+1D11E
        "\xF4\x8F\xBF\xBF",  // U+10FFFF
        "\xED\x9F\xBF",      // U+D7FF, under the surrogates
        "\xEE\x80\x80",      // U+E000, over them
        "\x7F",
    };
    const std::vector<std::string> bad = {
        "\xC0\xAF",  // "/" in two bytes
        "\xC1\xBF",
        "\xE0\x80\xAF",  // "/" in three
        "\xE0\x9F\xBF",
        "\xF0\x8F\xBF\xBF",  // U+FFFF in four
        "\xED\xA0\x80",      // surrogates
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",  // beyond U+10FFFF
        "\xF5\x80\x80\x80",
        "\xFF",
        "\x80",  // a continuation alone
        "\xC3",  // cut short by the line's end
        "\xE4\xB8",
        "\xF0\x9D\x84",
        "\xE4\xB8x",
        "\xC3\r",  // and by a CRLF ending
    };
    for (const auto& [bytes, isGood] : {std::pair{&good, true}, std::pair{&bad, false}}) {
        for (const std::string& s : *bytes) {
            SCOPED_TRACE(testing::PrintToString(s));
            const std::string line = "name " + s;
            ClientLines c;
            const std::vector<std::string> expect = {isGood ? line : "< error: line is not UTF-8"};
            EXPECT_EQ(byteByByte(c, line + "\n"), expect);
        }
    }
}

// Whatever one line sends, no more than one line's bytes are kept.
TEST(ClientLines, AnOverlongLineIsDroppedAsItComes)
{
    ClientLines c;
    const std::string chunk(4096, 'x');
    for (std::size_t sent = 0; sent < kMaxEndlessBytes; sent += chunk.size()) {
        EXPECT_TRUE(c.feed(chunk).items.empty());
        ASSERT_LE(c.held(), kMaxLineBytes + 1);
    }
    EXPECT_EQ(c.held(), 0u);
    EXPECT_EQ(whole(c, "\nstatus\n"), (std::vector<std::string>{"< " + kLong, "status"}));
}

// The flood rule: eight bad lines in a row, or one line past 1 MiB.
TEST(ClientLines, AFloodOfBadInputClosesTheClient)
{
    const std::string nul("\0\n", 2);
    std::string seven;
    for (int i = 0; i < kBadLinesInARow - 1; ++i) seven += nul;

    ClientLines patient;
    const auto out = whole(patient, seven + "status\n" + seven);
    EXPECT_EQ(out.size(), 2u * (kBadLinesInARow - 1) + 1);
    EXPECT_FALSE(patient.closed());
    EXPECT_EQ(whole(patient, nul + "status\n"),
              (std::vector<std::string>{"< " + kNul, "close error: too many bad lines, closing"}));
    EXPECT_TRUE(patient.closed());
    EXPECT_TRUE(whole(patient, "status\n").empty());

    ClientLines endless;
    EXPECT_TRUE(whole(endless, std::string(kMaxEndlessBytes, 'x')).empty());
    EXPECT_FALSE(endless.closed());
    EXPECT_EQ(whole(endless, "x\n"),
              (std::vector<std::string>{"close error: line longer than 1048576 bytes, closing"}));
    EXPECT_TRUE(endless.closed());
}

}  // namespace
}  // namespace kvt::serve
