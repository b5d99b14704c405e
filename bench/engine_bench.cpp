// What a program run costs: time on a paced line against the time its bytes
// need at 9600 baud, the engine's own CPU time per step, and expanding a large
// program by cycles at run start (time and peak memory). Prints figures from
// one run; asserts nothing.
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "proc_status.h"
#include "rig/sim_rig.h"

using namespace kvt;
using namespace kvt::test;

namespace {

// A sequential program alternating @1 and @2, every step a new count, so each
// step costs P, G and their replies plus the end of the move.
void buildProgram(Rig& rig, int steps)
{
    for (int i = 0; i < steps; ++i) {
        ProgramStep s;
        s.address = static_cast<std::uint8_t>(1 + i % 2);
        s.direction = 0;
        s.speedIndex = 19;
        s.setPulseValue(static_cast<std::uint32_t>(100 + i));
        s.signedTravel = 0.1;
        rig.ctrl.program.append(s);
    }
    rig.ctrl.panel.totalCount = steps;
}

struct RunFigures {
    double virtualMs = 0;
    double lineMs = 0;
    double cpuSeconds = 0;
    bool finished = false;
};

RunFigures runOnSim(int steps, bool pacing)
{
    SimRig rig;
    rig.connect();
    rig.view.select(StageTypeList, StageKvtA);
    rig.type(ResolutionEdit, "0.001");
    rig.bus.setTimeScale(0);  // instant moves: only the line counts
    rig.bus.setPacing(pacing);
    buildProgram(rig, steps);

    std::size_t written = 0;
    rig.ctrl.frameObserver = [&](const Frame& f) { written += f.size(); };
    std::int64_t endedAt = -1;
    rig.view.onMessage = [&](const std::string&) { endedAt = rig.clock.now(); };

    const std::int64_t start = rig.clock.now();
    const std::clock_t cpu0 = std::clock();
    rig.press(RunButton);
    while (endedAt < 0 && rig.clock.now() - start < 3600 * 1000) rig.advance(1000);
    const std::clock_t cpu1 = std::clock();

    RunFigures f;
    f.finished = endedAt >= 0 && rig.ctrl.program.empty();
    f.virtualMs = static_cast<double>(endedAt - start);
    const std::size_t received = rig.received().size();
    f.lineMs = static_cast<double>(written + received) * 10.0 / 9600.0 * 1000.0;
    f.cpuSeconds = static_cast<double>(cpu1 - cpu0) / CLOCKS_PER_SEC;
    return f;
}

void resetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

double minorFaultMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_minflt) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024 * 1024);
}

double freshTouchMsPerMb()
{
    constexpr std::size_t mb = 64;
    char* p = static_cast<char*>(
        mmap(nullptr, mb << 20, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (p == MAP_FAILED) return 0;
    const auto t0 = std::chrono::steady_clock::now();
    std::memset(p, 1, mb << 20);
    const auto t1 = std::chrono::steady_clock::now();
    munmap(p, mb << 20);
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / mb;
}

struct Expansion {
    std::size_t steps = 0;
    std::size_t listingBytes = 0;
    double ms = 0;
    double faultMb = 0;
    double peakMb = 0;
};

Expansion expandAtRunStart()
{
    Rig rig;
    rig.connect();
    rig.view.select(StageTypeList, StageKvtA);
    rig.type(ResolutionEdit, "0.001");
    rig.ctrl.panel.selectedAddress = 1;
    rig.type(CyclesEdit, "10000");
    if (!rig.ctrl.addStep.add()) std::printf("add failed: %s\n", rig.view.lastMessage().c_str());
    rig.type(CyclesEdit, "100");
    resetPeak();
    const double faults0 = minorFaultMb();
    const auto t0 = std::chrono::steady_clock::now();
    rig.press(RunButton);
    const auto t1 = std::chrono::steady_clock::now();
    Expansion e;
    e.faultMb = minorFaultMb() - faults0;
    e.peakMb = static_cast<double>(statusKb("VmHWM:")) / 1024.0;
    e.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    e.steps = rig.ctrl.program.count();
    e.listingBytes = rig.ctrl.log.size();
    return e;
}

}  // namespace

int main()
{
    const int steps = 1000;

    const RunFigures paced = runOnSim(steps, true);
    std::printf("sequential run, %d steps, paced line, instant moves: %s\n", steps,
                paced.finished ? "completed" : "DID NOT COMPLETE");
    std::printf("  run time %.0f ms, line time of its bytes %.0f ms, ratio %.4f (limit 1.05)\n",
                paced.virtualMs, paced.lineMs, paced.virtualMs / paced.lineMs);

    const RunFigures fast = runOnSim(steps, false);
    std::printf("sequential run, %d steps, no pacing: %s\n", steps,
                fast.finished ? "completed" : "DID NOT COMPLETE");
    std::printf("  CPU per step %.2f us (core, simulator and rig together)\n",
                fast.cpuSeconds * 1e6 / steps);

    // Expanding 10,000 steps by 100 cycles at run start, with the listing
    // written to the log. The first pass touches fresh memory; on a virtual
    // machine first touches can dominate, so the cost of touching fresh
    // memory is measured too, and a second pass runs on memory that the
    // allocator kept from the first.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const double touchMsPerMb = freshTouchMsPerMb();
    for (int pass = 1; pass <= 2; ++pass) {
        const Expansion e = expandAtRunStart();
        std::printf(
            "expand 10000 steps x 100 cycles at run start, pass %d: %zu steps, listing %zu bytes\n",
            pass, e.steps, e.listingBytes);
        std::printf(
            "  time %.1f ms (limit 1000), %.0f MB of fresh pages touched, peak RSS %.1f MB "
            "(limit 300)\n",
            e.ms, e.faultMb, e.peakMb);
    }
    std::printf("  first touch of fresh memory here: %.1f ms per MB\n", touchMsPerMb);
    return 0;
}
