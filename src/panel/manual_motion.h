#pragma once
// Jog, stage reset, display zero and the motorized aperture's position.
#include <string>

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
};

}  // namespace kvt
