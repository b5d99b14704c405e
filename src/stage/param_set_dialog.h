#pragma once
// The device parameter dialog (140): the controller settings the operator
// edits before they are written. The dialog object lives as long as the main
// window, so its working values survive 退出; it talks to its own view.
#include <cstdint>

#include "base/view.h"
#include "stage/stage_types.h"

namespace kvt {

struct WorkingParameters {
    int deviceAddressCode = -1;  // list 1058, address - 1
    MicrostepCode microstepCode = -1;
    int microstepsShown = 0;
    int stepFactor = 0;
    int startSpeed = 0;
    int keySpeed = 0;
    int returnParameter = 0;
    int pulseOutput = 0;
    int controlInput = 0;
    int gratingRuler = 0;  // bit 3: no control, written back as read
    int decayMode = -1;
    int inputFunction = -1;
    std::uint8_t flags = 0;  // composed by 保存
};

class ParamSetDialog {
public:
    WorkingParameters workingParameters;

    void setView(View* v) { view_ = v; }
    // The main window's stage table; its speed lists follow the working
    // microstep code, which is kept in `sharedCode` as well.
    void attach(StageTypeTable* table, MicrostepCode* sharedCode)
    {
        table_ = table;
        sharedCode_ = sharedCode;
    }

    void loadWorkingParameters(int deviceAddressCode, MicrostepCode microstepCode, int stepFactor,
                               int startSpeed, int keySpeed, int flags);
    // The flags byte of the working values; a decay mode or input function
    // never chosen counts as 0.
    std::uint8_t composedFlags() const;

    // Before the dialog shows.
    void open();
    // Lists 1065, 1088, 1089, 默认设置, 保存 and 退出.
    void onCommand(int ctl);
    void onMicrostepChanged();
    void onSpeedChanged(int ctl);
    void defaults();
    // Closes with OK and returns true unless 1060 is not an integer 1..255.
    bool save();

private:
    void setCode(MicrostepCode code);
    // Code selected, speeds recomputed, lists refilled, speeds lowered to fit.
    void followCode();
    void fillSpeedLists();
    void showValues();
    // Reads the controls; false, with the field's message, when the ramp
    // rate is not a number in 1..255.
    bool takeControls();

    View* view_ = nullptr;
    StageTypeTable* table_ = nullptr;
    MicrostepCode* sharedCode_ = nullptr;
};

}  // namespace kvt
