#pragma once
// The motion program: one compact record per step, appended and removed only
// at the end, so the nine fields always have the same length.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/run_mode.h"

namespace kvt {

struct ProgramStep {
    std::uint8_t address = 0;
    std::uint8_t direction = 0;
    std::uint8_t speedIndex = 0;
    std::array<std::uint8_t, 4> pulseBytes{};  // least significant first
    std::int32_t delayMs = 0;
    double signedTravel = 0;

    std::uint32_t pulseValue() const
    {
        return pulseBytes[0] | (pulseBytes[1] << 8) | (pulseBytes[2] << 16) |
               (static_cast<std::uint32_t>(pulseBytes[3]) << 24);
    }
    void setPulseValue(std::uint32_t v)
    {
        pulseBytes = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                      static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    }
    bool operator==(const ProgramStep&) const = default;
};

class MotionProgram {
public:
    void append(const ProgramStep& s)
    {
        steps_.push_back(s);
        ++revision_;
    }
    void removeLast()
    {
        if (steps_.empty()) return;
        steps_.pop_back();
        ++revision_;
    }
    void clear()
    {
        if (!steps_.empty()) ++revision_;
        steps_.clear();
    }
    void replace(std::vector<ProgramStep> steps)
    {
        if (steps != steps_) ++revision_;
        steps_ = std::move(steps);
    }
    void truncate(std::size_t n)
    {
        if (n >= steps_.size()) return;
        steps_.resize(n);
        ++revision_;
    }
    const ProgramStep& step(std::size_t i) const { return steps_.at(i); }
    std::size_t count() const { return steps_.size(); }
    bool empty() const { return steps_.empty(); }
    const std::vector<ProgramStep>& steps() const { return steps_; }
    std::vector<ProgramStep>& mutableSteps()
    {
        ++revision_;
        return steps_;
    }

    // Counts every change; a save or a load marks the count it wrote or read.
    std::uint64_t revision() const { return revision_; }
    void markSaved(std::uint64_t revision) { savedRevision_ = revision; }
    // Steps that no file holds: built or changed since the last save or load.
    bool unsaved() const { return !steps_.empty() && revision_ != savedRevision_; }

private:
    std::vector<ProgramStep> steps_;
    std::uint64_t revision_ = 0;
    std::uint64_t savedRevision_ = 0;
};

// One line per step: "@01 D00 S13 P00 20 4E 00 00 T0" and CR LF; without the
// delay piece after a deletion.
std::string programListing(const MotionProgram& p, bool withDelay);

// Program state that is not the steps themselves.
struct ProgramState {
    RunMode runMode = RunMode::Sequential;
    int autoSequence = 0;
    std::array<int, 5> syncGroupWritten{};  // index 1..4 used
    std::size_t currentStep = 0;
};

}  // namespace kvt
