#pragma once
// Jog, stage reset, display zero and the motorized aperture's position.
#include <string>

#include "program/motion_program.h"

namespace kvt {

class StageCtrl;

class ManualMotion {
public:
    explicit ManualMotion(StageCtrl& c) : c_(c) {}
    void jog();                // 1015
    void stageReset();         // 1054
    void displayZero();        // 1031
    void aperturePosition();   // 1110, reply 'm', after identification
    void onApertureReply(const std::string& line);  // reply 'M'

private:
    StageCtrl& c_;
    // The manual move's own steps; the engine reads them while it runs.
    MotionProgram plan_;
};

}  // namespace kvt
