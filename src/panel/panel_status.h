#pragma once
// What the window's status line, progress display and positions table show,
// read from the core in one place so that the window and stagectl agree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "panel/run_progress.h"
#include "stage/axis_position.h"

namespace kvt {

class StageCtrl;

// One address the panel learned since it started.
struct AxisRow {
    int address = 0;
    std::string model;   // empty until its settings were read
    std::string stage;   // the stage type row's name, empty when none was chosen
    std::string position;  // with its unit: "12.5 mm"
    PositionTrust trust = PositionTrust::Unknown;
    std::string trustNote;  // why it is unknown, or that it was restored
    std::string limits;     // "-5 ～ 50 mm", empty without limits
    bool moving = false;
    // Its last timed move: the speed list's figure ("2.13 mm/s") and what it
    // went at on the line ("1.07 mm/s"); empty until one was timed.
    std::string speed;
    std::string measuredSpeed;
};

struct PanelStatus {
    std::string port;      // empty when no port is chosen
    bool open = false;
    std::string activity;  // what the link does, in the operator's language
    bool running = false;  // a run or jog is in progress
    ProgressFigures progress;
    std::string stopping;       // what a stop waits for, while it waits
    std::string stoppingShort;  // the same in fewer words
    std::size_t runStep = 0;  // the program step under way (index), while running
    std::int64_t plannedMs = -1;  // the program in the panel, before it runs; -1: none
    std::int64_t scanLeftMs = -1;  // while a scan goes
    std::vector<AxisRow> axes;
    std::size_t clients = 0;  // other programs served the line (the window fills it in)
};

PanelStatus panelStatus(const StageCtrl& c);
// The program table's marks: each step that would end beyond a limit, from
// the positions the panel vouches for, over the cycles typed.
std::vector<bool> programBeyondLimits(const StageCtrl& c);

// The status line: "COM3 已打开 · 运行第3步，共40步 · 剩余 0:01:20"; while a
// stop waits, what it waits for in place of the run's time left.
std::string statusLine(const PanelStatus& s);
// Beside the counters: "已用 0:00:12  剩余 0:01:40" while running,
// "正在停止，@1还需约0:00:13" while a stop waits, "预计 0:01:52" before, empty
// without a program.
std::string timeLine(const PanelStatus& s);

}  // namespace kvt
