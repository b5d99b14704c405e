#pragma once
// Saving the program to a file of the run mode's type (button 1012) and
// loading one (button 1016).
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/view.h"
#include "program/motion_program.h"
#include "program/program_file.h"

namespace kvt {

class StageCtrl;

// The chooser of a run mode's type: one filter entry, the pattern as the name.
FileChoice programFileChoice(RunMode m, bool save);

class ProgramFiles {
public:
    explicit ProgramFiles(StageCtrl& c) : c_(c) {}

    void save();
    void load();

    // A file this large (bytes, or steps when writing) shows its progress.
    static constexpr std::uint64_t kProgressBytes = 8u << 20;
    static constexpr std::uint64_t kProgressSteps = 200000;

private:
    // The synchronized modes need whole groups: message 117, 118 or 119 when not.
    bool countFits(std::size_t count);
    FileProgress progress(std::uint64_t threshold);
    void endProgress();

    StageCtrl& c_;
    int shownPercent_ = -1;
};

}  // namespace kvt
