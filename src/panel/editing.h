#pragma once
// Editing the program at its end (delete the last step, clear), choosing the
// run mode and switching auto-sequence.
#include "program/motion_program.h"

namespace kvt {

class ActivityLog;
class Buttons;
class Engine;
class Panel;
class ProgramDesk;
class Screen;
class View;

// syncGroupWritten marks exactly the addresses of the program's trailing
// incomplete group (nothing in sequential mode), as the group check expects
// after steps were removed or loaded.
void markTrailingGroup(const MotionProgram& program, ProgramState& state);

class ProgramEditing {
public:
    ProgramEditing(Panel& panel, View& view, ProgramDesk& program, Engine& engine, ActivityLog& log,
                   Screen& screen, Buttons& buttons)
        : panel_(panel),
          view_(view),
          program_(program),
          engine_(engine),
          log_(log),
          screen_(screen),
          buttons_(buttons)
    {
    }

    void deleteLast();              // button 1017
    void clear();                   // button 1018
    void chooseRunMode(RunMode m);  // radios 1048, 1049, 1050, 1107
    void toggleAutoSequence();      // check box 1051

    // The four buttons that need a program: run, clear, delete, save.

private:
    bool refusedWhileRunning(const std::string& why);
    void showRunMode(RunMode m);

    Panel& panel_;
    View& view_;
    ProgramDesk& program_;
    Engine& engine_;  // the run reads the steps; its group flags follow the program
    ActivityLog& log_;
    Screen& screen_;
    Buttons& buttons_;
};

}  // namespace kvt
