// Saving and loading a program of a million steps, each against the time it
// takes to read the same file's lines with nothing parsed, measured in one run.
// Both ratios are expected to stay at 3 or below.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "program/program_file.h"
#include "rig/rig.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kSteps = 1000000;
constexpr int kRounds = 5;
constexpr double kLimit = 3.0;

// The fastest of kRounds runs counts, since other load on the machine can only lengthen a run. f
// is called five times, so it must be repeatable and reset whatever it counts.
template <class F>
double bestMs(F&& f)
{
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i) {
        const auto t0 = Clock::now();
        f();
        const auto t1 = Clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

// The seed is fixed and the draws are made in a fixed order, so each run of the bench saves the
// same steps; adding or reordering a draw changes the whole program.
std::vector<kvt::ProgramStep> makeProgram()
{
    std::mt19937 gen(1);
    std::vector<kvt::ProgramStep> steps(kSteps);
    for (kvt::ProgramStep& s : steps) {
        s.address = static_cast<std::uint8_t>(1 + gen() % 15);
        s.direction = static_cast<std::uint8_t>(gen() % 2);
        s.speedIndex = static_cast<std::uint8_t>(1 + gen() % 19);
        const double travel = (gen() % 100000000) / 1000.0;
        // A travel of 7.25 gives 14500 + 1 = 14501. The + 1 keeps the value above zero when the
        // travel is 0, and the largest, 99999.999, gives about 200 million, well within 32 bits.
        s.setPulseValue(static_cast<std::uint32_t>(travel * 2000) + 1);
        s.delayMs = static_cast<std::int32_t>(gen() % 2000);
        s.signedTravel = s.direction == 1 ? -travel : travel;
    }
    return steps;
}

}  // namespace

int main()
{
    // The clock's tick count in the name keeps runs from sharing a directory.
    const fs::path dir =
        fs::temp_directory_path() /
        ("kvt_program_file_bench_" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    const std::string path = (dir / "bench.sc1").string();
    const std::vector<kvt::ProgramStep> steps = makeProgram();

    bool ok = true;
    // A true result means failure. Once ok is false, && skips the call in later rounds and their
    // times mean nothing, but ok also fails the exit code.
    double saveMs = bestMs([&] { ok = ok && !kvt::writeProgramFile(path, steps); });
    const std::uintmax_t bytes = fs::file_size(path);

    std::size_t lines = 0;
    const double linesMs = bestMs([&] {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        // Reset in each round, or the count would be five times too high.
        lines = 0;
        while (std::getline(in, line)) ++lines;
    });

    std::size_t loaded = 0;
    const double loadMs = bestMs([&] {
        // Built and destroyed inside the timed call, so freeing a million steps is part of the
        // load time.
        kvt::ProgramFileContent content;
        ok = ok && !kvt::readProgramFile(path, content);
        loaded = content.steps.size();
    });

    // The whole button: chooser, read, listing into the log, panel refresh.
    kvt::test::Rig rig;
    rig.connect();
    const double panelMs = bestMs([&] {
        rig.view.files = {path};
        rig.press(kvt::LoadButton);
    });
    // Nine lines a step, so 9,000,000 in all; a short file or a partial load can't pass as a fast
    // one.
    ok = ok && loaded == kSteps && lines == kSteps * 9 && rig.ctrl.program.count() == kSteps;

    const double saveRatio = saveMs / linesMs;
    const double loadRatio = loadMs / linesMs;
    std::printf("program file, %zu steps, %.1f MB, %zu lines (best of %d)\n", kSteps,
                static_cast<double>(bytes) / 1e6, lines, kRounds);
    std::printf("  read the lines, nothing parsed  %8.1f ms\n", linesMs);
    std::printf("  save (temporary file, sync, rename) %6.1f ms   ratio %.2f\n", saveMs, saveRatio);
    std::printf("  load (read and parse)           %8.1f ms   ratio %.2f\n", loadMs, loadRatio);
    std::printf("  load button with listing        %8.1f ms   (for information)\n", panelMs);
    std::printf("  limit %.1f: %s\n", kLimit,
                ok && saveRatio <= kLimit && loadRatio <= kLimit ? "met" : "NOT MET");

    std::error_code ec;
    // With ec a failed cleanup doesn't throw, and the result stands.
    fs::remove_all(dir, ec);
    return ok && saveRatio <= kLimit && loadRatio <= kLimit ? 0 : 1;
}
