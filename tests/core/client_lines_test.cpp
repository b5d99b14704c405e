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
const std::string kToken = "k9Qz4TfW2pLx7RvB1mN8sC5d";

// However the bytes are cut into reads, the same lines come out.
TEST(ClientLines, LinesComeOutWholeHoweverTheBytesArrive)
{
    const std::string max(kMaxLineBytes, 'a');
    const std::vector<Case> cases = {
        {"several in one read", "", "status\nposition 1\n", {"status", "position 1"}},
        {"an unfinished line waits", "", "status\nposi", {"status"}},
        {"a CRLF ending, then an empty line", "", "status\r\n\r\n", {"status", ""}},
        {"a CR ending", "", "*IDN?\rposition 1\r", {"*IDN?", "position 1"}},
        {"CR, LF and CRLF mixed", "", "a\rb\nc\r\nd\n\re\r\r\n",
         {"a", "b", "c", "d", "", "e", ""}},
        {"an LF before the CR is an ending of its own", "", "a\n\r\n", {"a", ""}},
        {"a character of three bytes", "", "move \xE4\xB8\xAD\r", {"move \xE4\xB8\xAD"}},
        {"exactly the longest line", "", max + "\n" + max + "\r\n" + max + "\r", {max, max, max}},
        {"one byte more", "", max + "b\nstatus\n", {"< " + kLong, "status"}},
        {"one byte more, a CR ending", "", max + "b\rstatus\r", {"< " + kLong, "status"}},
        {"a CR at the limit ends the line", "", max + "\rx\nstatus\n", {max, "x", "status"}},
        {"a NUL", "", std::string("mo\0ve\nstatus\n", 13), {"< " + kNul, "status"}},
        {"a NUL in an overlong line", "", max + std::string(1, '\0') + "\n", {"< " + kLong}},
        {"auth first", kToken, "auth " + kToken + "\r\nstatus\n", {"< ok", "status"}},
        {"auth with a CR ending", kToken, "auth " + kToken + "\rstatus\r", {"< ok", "status"}},
        {"auth again is a command",
         kToken,
         "auth " + kToken + "\nauth " + kToken + "\n",
         {"< ok", "auth " + kToken}},
        {"a command before auth", kToken, "status\nauth " + kToken + "\n", {kAuth}},
        {"an empty line before auth", kToken, "\nauth " + kToken + "\n", {kAuth}},
        {"a blank after the token", kToken, "auth " + kToken + " \n", {kAuth}},
        {"auth in capitals", kToken, "AUTH " + kToken + "\n", {kAuth}},
        {"too long for auth, before its end", kToken, "auth " + std::string(kMaxAuthLineBytes, 'x'), {kAuth}},
        {"auth without a token is a command", "", "auth " + kToken + "\n", {"auth " + kToken}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientLines a(c.token), b(c.token);
        EXPECT_EQ(whole(a, c.in), c.out);
        EXPECT_EQ(byteByByte(b, c.in), c.out);
        EXPECT_EQ(a.closed(), b.closed());
    }
}

// Every wrong guess differs from the token in one place only: at its start,
// in its middle, at its end, or by its length. A compare of part of the
// token lets one of them through.
TEST(ClientLines, AGuessIsTakenOnlyWhenItIsTheWholeToken)
{
    std::vector<std::string> wrong;
    for (const std::size_t at : {std::size_t{0}, kToken.size() / 2, kToken.size() - 1}) {
        std::string t = kToken;
        t[at] = t[at] == 'x' ? 'y' : 'x';
        wrong.push_back(t);
    }
    wrong.push_back(kToken + "d");
    wrong.push_back(kToken.substr(0, kToken.size() - 1));
    wrong.push_back(kToken.substr(1));
    wrong.push_back("");
    wrong.push_back(kToken + kToken);
    for (const std::string& guess : wrong) {
        SCOPED_TRACE(guess);
        ClientLines c(kToken);
        EXPECT_EQ(whole(c, "auth " + guess + "\nstatus\n"), std::vector<std::string>{kAuth});
        EXPECT_TRUE(c.failedAuth());
        EXPECT_FALSE(c.awaitingAuth());
    }
    ClientLines right(kToken);
    EXPECT_EQ(whole(right, "auth " + kToken + "\n"), std::vector<std::string>{"< ok"});
    EXPECT_FALSE(right.failedAuth());
}

// The line is held to the same bound whatever the token's length, so when a
// guess is closed tells nothing of it.
TEST(ClientLines, AnUnfinishedGuessIsHeldAlikeForShortAndLongTokens)
{
    const std::string guess = "auth " + std::string(200, 'g');
    for (const std::string& token : {kToken, kToken + kToken + kToken + kToken}) {
        ClientLines c(token);
        EXPECT_TRUE(c.feed(guess).items.empty());
        EXPECT_FALSE(c.closed()) << token.size();
        EXPECT_EQ(c.held(), guess.size());
    }
}

// The server's deadline closes a client that has not authenticated, in
// whatever state its line is, and no other.
TEST(ClientLines, TheAuthDeadlineClosesOnlyAClientStillWaiting)
{
    const std::string expired = "close error: no auth within 5 s, closing";
    const std::vector<Case> cases = {
        {"nothing sent", kToken, "", {expired}},
        {"half a guess", kToken, "auth k9Qz", {expired}},
        {"the whole token without its end", kToken, "auth " + kToken, {expired}},
        {"authenticated", kToken, "auth " + kToken + "\n", {"< ok"}},
        {"authenticated, a line unfinished", kToken, "auth " + kToken + "\nstat", {"< ok"}},
        {"failed already", kToken, "auth nope\n", {kAuth}},
        {"no token", "", "stat", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClientLines lines(c.token);
        std::vector<std::string> out;
        collect(lines.feed(c.in), out);
        const bool waiting = lines.awaitingAuth();
        collect(lines.expire(), out);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(waiting, out.size() == 1 && out[0] == expired);
        EXPECT_FALSE(lines.awaitingAuth());
        // Nothing more once closed; an authenticated client goes on.
        std::vector<std::string> after;
        collect(lines.feed("status\n"), after);
        EXPECT_EQ(after.empty(), lines.closed());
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
