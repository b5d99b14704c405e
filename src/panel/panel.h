#pragma once
// The main panel as data: the fields behind the controls, the two transfers
// (ReadPanel, RefreshPanel) and the switching of the action buttons.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "base/panel_parameters.h"

namespace kvt {

class ActivityLog;
class Buttons;
class Screen;
class View;
struct ProgramState;

class Panel {
public:
    Panel(Screen& screen, View& view, ActivityLog& log, Buttons& buttons, ProgramState& state)
        : screen_(screen), view_(view), log_(log), buttons_(buttons), state_(state)
    {
    }

    // Fields, in exchange order, with the range the read enforces (the log
    // 1003 and the trace 1042 live in ActivityLog).
    std::uint8_t direction = 0;       // 1007 mirror, 0..1
    std::uint8_t speedIndex = 19;     // 1008 mirror, 1..19
    double travel = 10;               // 1009, 0..2147483647
    std::int32_t cycles = 1;          // 1013, 1..10000
    std::int32_t doneCount = 0;       // 1020, display only
    std::int32_t totalCount = 0;      // 1019, display only
    PanelParameters params;           // 1028 1027 1035 1026 1034 1037, hidden
    float stepResolution = 0;         // 1032, any number a float holds
    int addressIndex = -1;            // 1021 selection, -1 none
    std::int32_t delay = 0;           // 1039, 0..16777215
    double positionField = 0;         // 1030, read-only
    std::string modelText;            // 1095, hidden
    std::string programName;          // 1025, read-only

    std::uint8_t selectedAddress = 1;

    // Reads every field from its control, checking numbers and ranges; stops at
    // the first failing field with its message and the focus there. What it
    // takes becomes the panel's copy of what the control shows.
    bool readPanel();
    // Writes into its control every field the core changed since it last
    // wrote or read that control. What the operator typed stays until the
    // operator changes it, or the core changes the field on purpose: an
    // unchanged copy is never written back over it, a text that does not
    // read stays as typed for the next read to refuse.
    void refreshPanel();

    // The core sets a field on purpose (no delay in a synchronized mode, the
    // resolution of the address read or of the settings written): the next
    // refresh shows it even when the value is the one the control showed
    // before the operator typed over it.
    void putDelay(std::int32_t v);
    void putResolution(float v);

    // What the operator's fields hold, in the controls and in the panel's
    // copy: a command typed in on someone else's behalf puts back each field
    // it touched when it ends, whatever its outcome.
    struct Kept {
        std::map<int, std::string> texts;  // the edits, as shown
        int directionSelection = -1, speedSelection = -1;
        double travel = 0;
        std::int32_t cycles = 0, delay = 0;
        std::uint8_t direction = 0, speedIndex = 0;
        std::map<int, std::optional<std::string>> shown;
    };
    // `edits`: the controls besides the panel's fields whose text is kept.
    Kept keep(const std::vector<int>& edits = {});
    // One field (an edit, or the direction or speed list) as it was kept.
    void putBack(const Kept& kept, int ctl);

    // While a hold lasts, the refreshes asked for are made once, when it
    // ends: the frame a reply or a tick leads to goes out first, the window is
    // brought up to date after it. Anything that shows or reads the window
    // meanwhile (a box, a pause, reading the fields) gets the refresh first.
    class RefreshHold {
    public:
        explicit RefreshHold(Panel& p) : p_(p) { ++p_.holds_; }
        ~RefreshHold()
        {
            if (--p_.holds_ == 0) p_.refreshIfDue();
        }
        RefreshHold(const RefreshHold&) = delete;
        RefreshHold& operator=(const RefreshHold&) = delete;

    private:
        Panel& p_;
    };
    // The refresh a hold put off, now.
    void refreshIfDue();

    // No address selected: the list, the field and the panel show it.
    void clearAddress();

    void panelEnable();
    void panelDisable();
    void syncModeRestrictions();
    // PanelEnable, then the restrictions when a synchronized mode is chosen.
    void panelEnableWithRestrictions();

    // Every text the core writes into a main-window control goes through here,
    // so that the refresh knows what the control holds. A write on purpose:
    // it replaces what the operator typed.
    void setText(int ctl, const std::string& text);
    // Writes a list's selection unless the list already shows it (the
    // operator may have picked another item since the core last wrote it).
    void setSelection(int ctl, int index);

private:
    void refreshNow();
    // The refresh's writes: only a field whose copy changed.
    void follow(int ctl, const std::string& text);
    // A float field in its six-digit form, unless the control already shows
    // that value in another form (the stage type's "%.10f" stays).
    void followFloat(int ctl, float v);
    int holds_ = 0;
    bool refreshDue_ = false;

    bool readInt(int ctl, std::int32_t& field, std::int64_t lo, std::int64_t hi);
    bool readDouble(int ctl, double& field, double lo, double hi);
    void fail(int ctl, const std::string& msg);
    // What the core last wrote into a control; nothing before the first write.
    std::optional<std::string>& shown(int ctl);

    Screen& screen_;
    View& view_;
    ActivityLog& log_;
    Buttons& buttons_;
    ProgramState& state_;
    // Looked up on every refresh: the main window's ids lie in one small range.
    static constexpr int kShownFirst = 1000, kShownCount = 256;
    std::array<std::optional<std::string>, kShownCount> shownInRange_{};
    std::map<int, std::optional<std::string>> shownOther_;
};

}  // namespace kvt
