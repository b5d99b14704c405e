#pragma once
// Saving the program to a file of the run mode's type (button 1012) and
// loading one (button 1016).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/view.h"
#include "program/motion_program.h"
#include "program/program_file.h"

namespace kvt {

class ActivityLog;
class Buttons;
class Engine;
class Panel;
class ProgramDesk;
class Screen;

// The chooser of a run mode's type: one filter entry, the pattern as the name.
FileChoice programFileChoice(RunMode m, bool save);

class ProgramFiles {
public:
    // `fileProgress` is held by reference: the shell may set it at any time.
    ProgramFiles(Panel& panel, View& view, ProgramDesk& program, const Engine& engine,
                 ActivityLog& log, Screen& screen, Buttons& buttons,
                 const std::function<void(int)>& fileProgress)
        : panel_(panel),
          view_(view),
          program_(program),
          engine_(engine),
          log_(log),
          screen_(screen),
          buttons_(buttons),
          fileProgress_(fileProgress)
    {
    }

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

    Panel& panel_;
    View& view_;
    ProgramDesk& program_;
    const Engine& engine_;  // a running program keeps its steps
    ActivityLog& log_;
    Screen& screen_;
    Buttons& buttons_;
    const std::function<void(int)>& fileProgress_;
    int shownPercent_ = -1;
};

}  // namespace kvt
