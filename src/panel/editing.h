#pragma once
// Editing the program at its end (delete the last step, clear), choosing the
// run mode and switching auto-sequence.
#include "program/motion_program.h"

namespace kvt {

class StageCtrl;

// syncGroupWritten marks exactly the addresses of the program's trailing
// incomplete group (nothing in sequential mode), as the group check expects
// after steps were removed or loaded.
void markTrailingGroup(const MotionProgram& program, ProgramState& state);

class ProgramEditing {
public:
    explicit ProgramEditing(StageCtrl& c) : c_(c) {}

    void deleteLast();              // button 1017
    void clear();                   // button 1018
    void chooseRunMode(RunMode m);  // radios 1048, 1049, 1050, 1107
    void toggleAutoSequence();      // check box 1051

    // The four buttons that need a program: run, clear, delete, save.

private:
    bool refusedWhileRunning(const std::string& why);
    void showRunMode(RunMode m);

    StageCtrl& c_;
};

}  // namespace kvt
