#pragma once
// Jog, stage reset, display zero and the motorized aperture's position.
#include <string>

#include "program/motion_program.h"
#include "program/move_to_step.h"

namespace kvt {

class AddStep;
class AddressRecords;
class Engine;
class Exchanges;
class Line;
class Panel;
class Screen;
class SerialPort;
class StagePanel;
class View;
struct ProgramState;

class ManualMotion {
public:
    ManualMotion(Line& line, const SerialPort& port, Screen& screen, View& view, Panel& panel,
                 const Exchanges& exchanges, Engine& engine, AddStep& addStep,
                 StagePanel& stagePanel, AddressRecords& records, const ProgramState& programState)
        : line_(line),
          port_(port),
          screen_(screen),
          view_(view),
          panel_(panel),
          exchanges_(exchanges),
          engine_(engine),
          addStep_(addStep),
          stagePanel_(stagePanel),
          records_(records),
          programState_(programState)
    {
    }
    void jog();                                     // 1015
    // The selected address to the target typed in 1301: a jog of the
    // difference from the position the panel keeps (manual_move_to.cpp).
    void moveTo();                                  // 1300
    // A jog in that direction (0 REMOTE, 1 LOCAL), as choosing it and
    // clicking jog would; nothing unless jog could be clicked.
    void jogToward(int direction);                  // 1302, 1303
    // The last move to's step and the box its end shows.
    const MoveToStep& lastMoveTo() const { return moveTo_; }
    const std::string& moveToDone() const { return moveToDone_; }
    void stageReset();                              // 1054
    void displayZero();                             // 1031
    void aperturePosition();                        // 1110, reply 'm', after identification
    void onApertureReply(const std::string& line);  // reply 'M'

private:
    // Each false with its message.
    bool portOpen();
    bool addressChosen();
    bool resolutionShown();

    Line& line_;
    const SerialPort& port_;
    Screen& screen_;
    View& view_;
    Panel& panel_;
    const Exchanges& exchanges_;
    Engine& engine_;
    AddStep& addStep_;
    StagePanel& stagePanel_;
    AddressRecords& records_;
    const ProgramState& programState_;
    // The manual move's own steps; the engine reads them while it runs.
    MotionProgram plan_;
    MoveToStep moveTo_;
    std::string moveToDone_;
};

}  // namespace kvt
