// The profile's file is looked at before the shell's INI reader opens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "rig/temp_dir.h"
#include "stage/profile_file.h"

namespace kvt {
namespace {

namespace fs = std::filesystem;

TEST(ProfileFile, OnlyAPlainFileOfAProfilesSizeIsUsed)
{
    test::TempDir dir;
    const std::string small = dir.file("small.ini");
    std::ofstream(small) << "[KVT-XX]\nKVT1=3\n";
    const std::string big = dir.file("big.ini");
    std::ofstream(big, std::ios::binary) << std::string(kProfileMaxBytes + 1, ';');
    const std::string atLimit = dir.file("limit.ini");
    std::ofstream(atLimit, std::ios::binary) << std::string(kProfileMaxBytes, ';');
    fs::create_directory(dir.file("folder.ini"));

    EXPECT_EQ(profileFileProblem(small), std::nullopt);
    EXPECT_EQ(profileFileProblem(atLimit), std::nullopt);
    EXPECT_EQ(profileFileProblem(dir.file("missing.ini")), std::nullopt);  // made at shutdown
    EXPECT_EQ(profileFileProblem(big),
              "配置文件 " + big + " 超过1MB，不是本程序的配置文件，未读取也不会改写，本次使用默认设置。");
    EXPECT_EQ(profileFileProblem(dir.file("folder.ini")),
              "配置文件 " + dir.file("folder.ini") + " 不是普通文件，未读取也不会改写，本次使用默认设置。");
#if !defined(_WIN32)
    // A link to a profile is that profile.
    fs::create_symlink(small, dir.file("link.ini"));
    EXPECT_EQ(profileFileProblem(dir.file("link.ini")), std::nullopt);
    // A named pipe would make the reader wait for a writer for ever.
    const std::string fifo = dir.file("pipe.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(profileFileProblem(fifo),
              "配置文件 " + fifo + " 不是普通文件，未读取也不会改写，本次使用默认设置。");
#endif
}

// A profile that is there but cannot be read is said, never taken as empty.
const char* const kUnreadable = " 无法读取（没有读取权限或读取出错），不会改写，本次使用默认设置。";

#if defined(__linux__)
// A plain file to stat() whose first read fails: this stops root too.
TEST(ProfileFile, OneTheSystemWillNotReadIsSaid)
{
    EXPECT_EQ(profileFileProblem("/proc/self/mem"), "配置文件 /proc/self/mem" + std::string(kUnreadable));
}
#endif

#if !defined(_WIN32)
TEST(ProfileFile, OneWithoutReadPermissionIsSaid)
{
    test::TempDir dir;
    const std::string locked = dir.file("locked.ini");
    std::ofstream(locked) << "[KVT-XX]\nKVT1=3\n";
    ::chmod(locked.c_str(), 0);
    fs::create_directory(dir.file("shut"));
    const std::string behind = dir.file("shut/p.ini");
    std::ofstream(behind) << "[KVT-XX]\nKVT1=3\n";
    ::chmod(dir.file("shut").c_str(), 0);
    if (std::ifstream(locked).is_open()) {
        ::chmod(dir.file("shut").c_str(), 0700);
        GTEST_SKIP() << "permissions do not stop this user (root)";
    }
    EXPECT_EQ(profileFileProblem(locked), "配置文件 " + locked + kUnreadable);
    EXPECT_EQ(profileFileProblem(behind), "配置文件 " + behind + kUnreadable);
    ::chmod(dir.file("shut").c_str(), 0700);
}
#endif

}  // namespace
}  // namespace kvt
