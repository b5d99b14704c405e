// The token file of a server that listens beyond this machine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "platform/token_file.h"
#include "rig/temp_dir.h"

namespace kvt::platform {
namespace {

#if !defined(_WIN32)
// Writes token files with chosen content and permission bits, then checks both results of
// readToken: the token it returns and the reason it puts in its second argument. A taken file
// gives a token and leaves the reason empty; a refused one gives nullopt and a reason that opens
// with "token file" and the path. The first test runs a table of contents and modes over one
// reused path, the second tries paths that are missing or not plain files.
TEST(TokenFile, OnlyAPrivateFileWithATokenOnItsFirstLineIsTaken)
{
    struct Case {
        const char* what;
        std::string content;
        int mode;
        std::optional<std::string> token;
        std::string why;  // after "token file PATH "
    };
    // Exactly at the size limit and without a newline, so the whole file is the token; one added
    // newline takes it to 4097 bytes.
    const std::string max(kMaxTokenFileBytes, 't');
    const std::string tok = "k9Qz4TfW2pLx7RvB1mN8sC5d";
    const std::string sixteen = tok.substr(0, kMinTokenChars);
    std::string e15, e16;  // "é", two bytes a character
    // The first 15 rounds fill e15 and the last one e16, which the next line completes to 16
    // characters. At 30 bytes, e15 would pass a minimum counted in bytes.
    for (std::size_t i = 0; i < kMinTokenChars; ++i) (i + 1 < kMinTokenChars ? e15 : e16) += "\xC3\xA9";
    e16 = e15 + e16;
    const std::string tooShort =
        "holds a token of 15 characters; it needs at least 16 characters: make one with "
        "head -c 24 /dev/urandom | base64 >";
    const std::vector<Case> cases = {
        {"a plain token", tok + "\n", 0600, tok, ""},
        {"blanks and the rest", " \t" + tok + " x\r\nsecond line\n", 0400, tok + " x", ""},
        {"no newline", tok, 0600, tok, ""},
        {"the largest file", max, 0600, max, ""},
        {"one byte more", max + "\n", 0600, std::nullopt, "is larger than 4096 bytes"},
        {"empty", "", 0600, std::nullopt, "is empty"},
        {"a blank first line", "  \r\n" + tok + "\n", 0600, std::nullopt,
         "has no token on its first line"},
        {"group may read", tok + "\n", 0640, std::nullopt, "is open to other users (mode 0640)"},
        {"others may read", tok + "\n", 0604, std::nullopt, "is open to other users (mode 0604)"},
        {"group may write", tok + "\n", 0620, std::nullopt, "is open to other users (mode 0620)"},
        {"the shortest token", sixteen, 0600, sixteen, ""},
        {"one character short", sixteen.substr(1) + "\n", 0600, std::nullopt, tooShort},
        {"one character short, the blanks around it not counted", "  " + sixteen.substr(1) + " \n",
         0600, std::nullopt, tooShort},
        {"characters, not bytes: 15", e15, 0600, std::nullopt, tooShort},
        {"characters, not bytes: 16", e16, 0600, e16, ""},
        {"a one-character token", "x\n", 0600, std::nullopt, "holds a token of 1 character;"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("token");
        // A 0400 file left by an earlier row could not be opened for writing by an ordinary user,
        // so each row starts with a new file.
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary) << c.content;
        // The umask affects the mode a new file gets; chmod sets the exact bits the row asks for.
        ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.mode)), 0);
        std::string why;
        EXPECT_EQ(readToken(path, why), c.token);
        if (c.token) {
            EXPECT_EQ(why, "");
        } else {
            // Searching backwards from position 0 can match only at the start, so a row may give
            // just the beginning of the reason.
            EXPECT_EQ(why.rfind("token file " + path + " " + c.why, 0), 0u) << why;
        }
    }
}

TEST(TokenFile, WhatIsNoFileIsSaid)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    // A named pipe would make the reader wait for a writer for ever.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {dir.file("missing"), "cannot be opened: No such file or directory"},
        {dir.file("folder"), "is not a plain file"},
        {dir.file("pipe"), "is not a plain file"},
    };
    for (const auto& [path, why] : cases) {
        std::string got;
        EXPECT_EQ(readToken(path, got), std::nullopt) << path;
        EXPECT_EQ(got, "token file " + path + " " + why);
    }
}
#endif

}  // namespace
}  // namespace kvt::platform
