#pragma once
// Jog, stage reset, display zero and the motorized aperture's position.
#include <string>

#include "program/motion_program.h"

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
    void stageReset();                              // 1054
    void displayZero();                             // 1031
    void aperturePosition();                        // 1110, reply 'm', after identification
    void onApertureReply(const std::string& line);  // reply 'M'

private:
    // Each false with its message.
    bool portOpen();
    bool addressChosen();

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
};

}  // namespace kvt
