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
// Then what the journal adds between a move's end and the next: the core on
// the simulated bus in-process (virtual clock) runs a 400-step sequential
// program alternating @1 and @2, and the real time from the end-of-move reply
// handed to the core to the next frame it writes is taken once per step
// change; without a journal, with one on /dev/shm and with one on the disk.
//
// No goal: the figures are for comparing file systems and changes. Exits 1
// when the journal could not be opened, a write or sync failed or a run did
// not complete.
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
#include "rig/make_step.h"
#include "rig/sim_rig.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kvt::platform::JournalFile;
using kvt::test::SimRig;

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

constexpr int kRunSteps = 400;

// A translation stage at @1 and @2, zeroed, so that every move is journalled
// with a known start.
bool zeroed(SimRig& rig)
{
    for (int a : {1, 2}) {
        kvt::AddressRecord& r = rig.ctrl.records.ofAddress(a);
        r.stageType = r.summedStageType = kvt::StageKvtA;
        r.resolution = r.summedResolution = 0.001;
        r.deviceAddressCode = a - 1;
        rig.view.select(kvt::StageTypeList, kvt::StageKvtA);
        rig.type(kvt::ResolutionEdit, "0.001");
        rig.view.select(kvt::AddressList, a - 1);
        rig.ctrl.panel.addressIndex = a - 1;
        rig.ctrl.panel.selectedAddress = static_cast<std::uint8_t>(a);
        rig.ctrl.panel.stepResolution = 0.001f;
        rig.press(kvt::ZeroButton);
        if (r.trust != kvt::PositionTrust::Known) {
            std::fprintf(stderr, "@%d could not be zeroed: %s\n", a,
                         rig.view.lastMessage().c_str());
            return false;
        }
    }
    return true;
}

// The run; `journalDir` empty: no journal. One sample per step change, in
// microseconds of real time.
bool turnaround(const fs::path& journalDir, std::vector<double>& us)
{
    JournalFile::Opened o;  // outlives the rig: the core writes to it until it is gone
    if (!journalDir.empty()) {
        o = JournalFile::open((journalDir / "bench.journal").string());
        if (!o.file) {
            std::fprintf(stderr, "%s\n", o.problem.c_str());
            return false;
        }
    }
    SimRig rig;
    if (o.file) rig.ctrl.journal.attach(o.file.get(), std::move(o.content), std::move(o.problem));
    rig.connect();
    if (!zeroed(rig)) return false;
    for (int i = 0; i < kRunSteps; ++i) {
        const std::uint32_t pulses = 200 + static_cast<std::uint32_t>(i % 7) * 50;
        rig.ctrl.program.append(kvt::test::makeStep(1 + i % 2, 0, 19, pulses, 0, pulses * 0.0005));
    }

    // Only the first frame after an end-of-move reply counts: that is where
    // the journal stands between one move and the next.
    Clock::time_point endAt;
    bool afterEnd = false;
    int ends = 0;
    const auto toCore = rig.bus.output;
    rig.bus.output = [&](const kvt::sim::Bytes& b) {
        const auto now = Clock::now();
        // Marker, x, '#', address, letter, ...
        if (b.size() == 10 && b[2] == '#' && b[4] == 'k') {
            endAt = now;
            afterEnd = true;
            ++ends;
        }
        toCore(b);
    };
    const auto toBus = rig.port.peer;
    rig.port.peer = [&](const kvt::test::Bytes& b) {
        const auto now = Clock::now();
        if (afterEnd) us.push_back(Micros(now - endAt).count());
        afterEnd = false;
        toBus(b);
    };

    rig.press(kvt::RunButton);
    for (int i = 0; i < 3600 * 1000 && rig.ctrl.engine.running(); ++i) rig.advance(1);
    const bool done = !rig.ctrl.engine.running() && ends == kRunSteps;
    if (!done)
        std::fprintf(stderr, "the run did not complete (%d of %d moves): %s\n", ends, kRunSteps,
                     rig.view.lastMessage().c_str());
    return done;
}

bool benchTurnaround(const char* what, const fs::path& parent)
{
    fs::path dir;
    std::error_code ec;
    std::string label = what;
    if (!parent.empty()) {
        dir = parent /
              ("kvt_journal_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
        fs::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "%s: %s\n", dir.c_str(), ec.message().c_str());
            return false;
        }
        label += ", " + parent.string() + " (" + fileSystemOf(dir) + ")";
    }
    std::vector<double> us;
    const bool ok = turnaround(dir, us);
    if (!dir.empty()) fs::remove_all(dir, ec);
    const Figures f = figures(us);
    std::printf("  %-34s median %9.1f us  p99 %9.1f us  max %9.1f us  (%zu samples)\n",
                label.c_str(), f.median, f.p99, f.max, us.size());
    return ok;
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

    std::printf("end-of-move reply to the next frame, core on the simulated bus, %d steps\n",
                kRunSteps);
    ok = benchTurnaround("no journal", {}) && ok;
    if (fs::is_directory("/dev/shm") && fileSystemOf("/dev/shm") == "tmpfs")
        ok = benchTurnaround("journal", "/dev/shm") && ok;
    ok = benchTurnaround("journal", diskFolder()) && ok;

    return ok ? 0 : 1;
}
