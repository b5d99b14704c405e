// What the positions journal costs a move, on memory (tmpfs, /dev/shm) and on
// the disk (the temporary folder when it is on one, else the folder this
// program is in), the file system of each printed:
//
// 1. a record: one append of a 100-byte record and its sync, which is what
//    stands between the operator's command and the first frame of a move of
//    one address; median, p99 and the longest, in microseconds.
// 2. a move of four addresses: four records and one sync.
// 3. a compaction: the journal replaced whole by 16 records (one per address
//    and a header), with the syncs of the file and its folder.
//
// No goal: the figures are for comparing file systems and changes. Exits 1
// when the journal could not be opened or a write or sync failed.
//
//   journal_bench [N]      (records a place, default 1000; compactions N/4)
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/journal_file.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kvt::platform::JournalFile;

namespace {

struct Figures {
    double median = 0, p99 = 0, max = 0;
};

Figures figures(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    if (us.empty()) return {};
    return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)], us.back()};
}

void print(const char* what, const Figures& f)
{
    std::printf("  %-34s median %9.1f us  p99 %9.1f us  max %9.1f us\n", what, f.median, f.p99,
                f.max);
}

std::string fileSystemOf(const fs::path& dir)
{
    struct statfs s {};
    if (::statfs(dir.c_str(), &s) != 0) return "unknown";
    struct Known {
        unsigned long magic;
        const char* name;
    };
    static const Known known[] = {
        {0x01021994, "tmpfs"},   {0xEF53, "ext4"}, {0x58465342, "xfs"}, {0x9123683E, "btrfs"},
        {0x794c7630, "overlay"}, {0x6969, "nfs"},  {0x2FC12FC1, "zfs"}, {0xF2F52010, "f2fs"},
    };
    for (const Known& k : known)
        if (static_cast<unsigned long>(s.f_type) == k.magic) return k.name;
    char hex[32];
    std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(s.f_type));
    return hex;
}

// A record's size and shape, as far as the file is concerned.
std::string record(int i)
{
    char head[40];
    std::snprintf(head, sizeof head, "J1 @%d pos %+012d ", 1 + i % 15, i * 37);
    std::string r = head;
    r.resize(99, 'x');
    return r + "\n";
}

using Micros = std::chrono::duration<double, std::micro>;

bool benchPlace(const fs::path& parent, int n)
{
    const fs::path dir =
        parent / ("kvt_journal_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "%s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    std::printf("%s (%s)\n", parent.c_str(), fileSystemOf(dir).c_str());
    bool ok = true;
    {
        JournalFile::Opened o = JournalFile::open((dir / "bench.journal").string());
        if (!o.file) {
            std::fprintf(stderr, "%s\n", o.problem.c_str());
            fs::remove_all(dir, ec);
            return false;
        }
        auto check = [&](const std::optional<std::string>& why) {
            if (why && ok) std::fprintf(stderr, "journal: %s\n", why->c_str());
            ok = ok && !why;
        };

        std::vector<double> one;
        for (int i = 0; i < n && ok; ++i) {
            const std::string r = record(i);
            const auto t0 = Clock::now();
            check(o.file->append(r));
            check(o.file->sync());
            one.push_back(Micros(Clock::now() - t0).count());
        }
        print("record (append + sync)", figures(one));

        std::vector<double> four;
        for (int i = 0; i < n / 4 && ok; ++i) {
            std::string rs[4];
            for (int a = 0; a < 4; ++a) rs[a] = record(4 * i + a);
            const auto t0 = Clock::now();
            for (const std::string& r : rs) check(o.file->append(r));
            check(o.file->sync());
            four.push_back(Micros(Clock::now() - t0).count());
        }
        print("move of 4 addresses (4 + sync)", figures(four));

        std::string compacted;
        for (int i = 0; i < 16; ++i) compacted += record(i);
        std::vector<double> replaces;
        for (int i = 0; i < std::max(1, n / 4) && ok; ++i) {
            const auto t0 = Clock::now();
            check(o.file->replace(compacted));
            replaces.push_back(Micros(Clock::now() - t0).count());
        }
        print("compaction (16 records)", figures(replaces));
    }
    fs::remove_all(dir, ec);
    return ok;
}

// The disk: the temporary folder unless it is in memory, else beside this program.
fs::path diskFolder()
{
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (!ec && fileSystemOf(tmp) != "tmpfs") return tmp;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::max(4, std::atoi(argv[1])) : 1000;
    bool ok = true;
    if (fs::is_directory("/dev/shm") && fileSystemOf("/dev/shm") == "tmpfs")
        ok = benchPlace("/dev/shm", n) && ok;
    else
        std::printf("/dev/shm: no tmpfs here, skipped\n");
    ok = benchPlace(diskFolder(), n) && ok;

    // Reply to the next frame with and without the journal (the panel on
    // stagesim, as turnaround_widget_bench measures it): goes here once the
    // core journals moves.

    return ok ? 0 : 1;
}
