#pragma once
// The main panel as data: the fields behind the controls, the two transfers
// (ReadPanel, RefreshPanel) and the switching of the action buttons.
#include <cstdint>
#include <map>
#include <string>

namespace kvt {

class StageCtrl;

// The selected address's controller parameters as the main window holds them.
struct PanelParameters {
    int deviceAddressCode = -1;
    int controllerFlags = 0;
    int microstepCode = -1;
    int stepFactor = 0;
    int startSpeed = 0;
    int keySpeed = 0;
};

// Display forms of the field exchange.
std::string formatDouble(double v);  // shortest form, up to 15 significant digits
std::string formatFloat(float v);    // up to 6 significant digits (0.001 shows as 0.001)
// Field-exchange parses: the whole text must be the number, blanks around allowed.
bool parseInt(const std::string& s, std::int64_t& out);
bool parseDouble(const std::string& s, double& out);

class Panel {
public:
    explicit Panel(StageCtrl& c) : c_(c) {}

    // Fields, in exchange order (the log and trace live in ActivityLog).
    std::uint8_t direction = 0;
    std::uint8_t speedIndex = 19;
    double travel = 10;
    std::int32_t cycles = 1;
    std::int32_t doneCount = 0;
    std::int32_t totalCount = 0;
    PanelParameters params;
    float stepResolution = 0;
    int addressIndex = -1;
    std::int32_t delay = 0;
    double positionField = 0;
    std::string modelText;
    std::string programName;  // field 1025

    std::uint8_t selectedAddress = 1;

    // Reads every field from its control, checking numbers and ranges; stops at
    // the first failing field with its message and the focus there.
    bool readPanel();
    // Writes every field into its control (only what changed reaches the view).
    void refreshPanel();

    void panelEnable();
    void panelDisable();
    void syncModeRestrictions();
    // PanelEnable, then the restrictions when a synchronized mode is chosen.
    void panelEnableWithRestrictions();

    // Every text the core writes into a main-window control goes through here,
    // so that the refresh knows what the control holds.
    void setText(int ctl, const std::string& text);
    // Forget what a control holds (the next refresh writes it again).
    void invalidate(int ctl) { shown_.erase(ctl); }
    void invalidateAll() { shown_.clear(); shownSel_.clear(); }
    void setSelection(int ctl, int index);

private:
    bool readInt(int ctl, std::int32_t& field, std::int64_t lo, std::int64_t hi, bool ranged);
    bool readDouble(int ctl, double& field, double lo, double hi, bool ranged);
    void fail(int ctl, const std::string& msg);

    StageCtrl& c_;
    std::map<int, std::string> shown_;
    std::map<int, int> shownSel_;
};

}  // namespace kvt
