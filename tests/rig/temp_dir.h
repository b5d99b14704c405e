/*
 * Gives a test a directory that lives as long as its TempDir object, and reads files back byte for
 * byte. Paths from file() are only joined, not created, and lose their folder when the object is
 * destroyed.
 */
#pragma once
// A folder of its own for each test, removed afterwards, and a whole-file read.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kvt::test {

class TempDir {
public:
    TempDir()
    {
        static std::atomic<int> counter{0};
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // The counter separates objects made within one clock tick, the stamp separates runs,
        // whose counters all start at 0.
        path_ = std::filesystem::temp_directory_path() /
                ("kvt_test_" + std::to_string(stamp) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempDir()
    {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    // The names in the folder, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        // Directory iteration has no specified order, so expectations need the sort.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path path_;
};

inline std::string slurp(const std::string& path)
{
    // Binary mode keeps line endings as stored; a file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace kvt::test
