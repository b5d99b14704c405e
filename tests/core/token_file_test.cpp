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
TEST(TokenFile, OnlyAPrivateFileWithATokenOnItsFirstLineIsTaken)
{
    struct Case {
        const char* what;
        std::string content;
        int mode;
        std::optional<std::string> token;
        std::string why;  // after "token file PATH "
    };
    const std::string max(kMaxTokenFileBytes, 't');
    const std::vector<Case> cases = {
        {"a plain token", "s3cret\n", 0600, "s3cret", ""},
        {"blanks and the rest", " \ts3 cret\r\nsecond line\n", 0400, "s3 cret", ""},
        {"no newline", "s3cret", 0600, "s3cret", ""},
        {"the largest file", max, 0600, max, ""},
        {"one byte more", max + "\n", 0600, std::nullopt, "is larger than 4096 bytes"},
        {"empty", "", 0600, std::nullopt, "is empty"},
        {"a blank first line", "  \r\ns3cret\n", 0600, std::nullopt,
         "has no token on its first line"},
        {"group may read", "s3cret\n", 0640, std::nullopt, "is open to other users (mode 0640)"},
        {"others may read", "s3cret\n", 0604, std::nullopt, "is open to other users (mode 0604)"},
        {"group may write", "s3cret\n", 0620, std::nullopt, "is open to other users (mode 0620)"},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("token");
        std::filesystem::remove(path);
        std::ofstream(path, std::ios::binary) << c.content;
        ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.mode)), 0);
        std::string why;
        EXPECT_EQ(readToken(path, why), c.token);
        if (c.token) {
            EXPECT_EQ(why, "");
        } else {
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
