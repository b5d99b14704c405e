// What a program run costs: time on a paced line against the time its bytes
// need at 9600 baud, the engine's own CPU time per step, and starting a large
// program over many cycles (time and peak memory, against one cycle). Prints
// figures from one run; exits 1 when many cycles cost more than 1.5 times one.

#include <chrono>
#include <cstdio>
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

struct RunStart {
    std::size_t steps = 0;
    std::size_t listingBytes = 0;
    double pressMs = 0;  // the Run handler alone
    double ms = 0;       // the Run handler and the first step on the line
    double peakMb = 0;
};

// Starts a 10,000-step program run over `cycles` and lets its first step go
// through the simulated bus.
RunStart runStart(const char* cycles)
{
    SimRig rig;
    rig.bus.setTimeScale(0);
    rig.bus.setPacing(true);  // else the whole run would take no virtual time
    rig.connect();
    rig.view.select(StageTypeList, StageKvtA);
    rig.type(ResolutionEdit, "0.001");
    rig.ctrl.panel.selectedAddress = 1;
    rig.type(CyclesEdit, "10000");
    if (!rig.ctrl.addStep.add()) std::printf("add failed: %s\n", rig.view.lastMessage().c_str());
    rig.type(CyclesEdit, cycles);
    resetPeak();
    const auto t0 = std::chrono::steady_clock::now();
    rig.press(RunButton);
    const auto t1 = std::chrono::steady_clock::now();
    rig.advance(100);
    const auto t2 = std::chrono::steady_clock::now();
    RunStart r;
    r.peakMb = static_cast<double>(statusKb("VmHWM:")) / 1024.0;
    r.pressMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    r.ms = std::chrono::duration<double, std::milli>(t2 - t0).count();
    r.steps = rig.ctrl.engine.totalSteps();
    r.listingBytes = rig.ctrl.log.size();
    return r;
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

    // Starting 10,000 steps over 10,000 cycles against over one: the best of
    // five starts each, so that a stray scheduling delay does not decide it.
    // The handler alone takes microseconds either way; the ratio is taken over
    // the start and the first step, where a copy per cycle would show.
    RunStart best[2];
    const char* cycles[2] = {"1", "10000"};
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 5; ++i) {
            const RunStart r = runStart(cycles[k]);
            if (i == 0 || r.ms < best[k].ms) best[k] = r;
        }
        std::printf("run start, 10000 steps x %s cycles: %zu steps, listing %zu bytes\n",
                    cycles[k], best[k].steps, best[k].listingBytes);
        std::printf("  Run handler %.3f ms; with the first step on the line %.3f ms; peak RSS %.1f MB\n",
                    best[k].pressMs, best[k].ms, best[k].peakMb);
    }
    const double ratio = best[1].ms / best[0].ms;
    std::printf("  10000 cycles against 1: time ratio %.2f (limit 1.5)\n", ratio);
    if (ratio > 1.5) return 1;
    return 0;
}
