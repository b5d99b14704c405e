#pragma once
// The application object of the core: owns every piece of state the panel
// keeps for the life of the process, and is the one entry for operator
// events, received bytes, communication events and timer ticks.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <new>
#include <string>

#include "base/buttons.h"
#include "base/clock.h"
#include "base/control_ids.h"
#include "base/line.h"
#include "base/pacer.h"
#include "base/screen.h"
#include "base/texts.h"
#include "base/view.h"
#include "base/wall_clock.h"
#include "link/activity_log.h"
#include "link/frame.h"
#include "link/identification.h"
#include "link/link_state.h"
#include "link/serial_port.h"
#include "panel/add_step.h"
#include "panel/bus_scan.h"
#include "panel/connection.h"
#include "panel/dispatch.h"
#include "panel/editing.h"
#include "panel/engine.h"
#include "panel/guarded.h"
#include "panel/position_journal.h"
#include "panel/leaving.h"
#include "panel/line_owner.h"
#include "panel/manual_motion.h"
#include "panel/mark_desk.h"
#include "panel/panel.h"
#include "panel/parameter_read.h"
#include "panel/parameter_write.h"
#include "panel/position_log.h"
#include "panel/position_log_panel.h"
#include "panel/program_files.h"
#include "panel/selections.h"
#include "panel/stage_panel.h"
#include "panel/table_editing.h"
#include "program/motion_program.h"
#include "program/program_desk.h"
#include "stage/address_records.h"
#include "stage/custom_stage.h"
#include "stage/param_set_dialog.h"
#include "stage/profile.h"
#include "stage/pulse_dialog.h"
#include "stage/pulse_output.h"
#include "stage/settings_dialogs.h"
#include "stage/stage_types.h"

namespace kvt {

class StageCtrl : public Screen, public Line, public Buttons, public Pacer, public ProgramDesk {
public:
    StageCtrl(SerialPort& port, Clock& clock, View& view, Profile& profile);
    StageCtrl(const StageCtrl&) = delete;
    StageCtrl& operator=(const StageCtrl&) = delete;

    // ---- Entries. Each runs to completion; a port error ends it and is shown
    // with the port's own text.
    void onInit();            // start-up, in its fixed order
    void onCommand(int ctl);  // a click or selection change of a main-window control
    void onReceive(const std::uint8_t* data, std::size_t n);
    void onCommEvent();  // a communication event that brought no bytes
    // The port went away under us (unplugged), as the adapter saw it.
    void onPortLost(PortLoss how);
    void onTimer(int id);
    void onEnter();  // Enter in a field: reads the panel, never closes
    // The close box or the window manager: asks first when closing now would
    // cut work short or lose a program; true when the window may close.
    bool mayClose();
    void onDestroy();  // shutdown, in its fixed order
    // The positions table: an address's travel limits (false, nothing kept,
    // when min is above max), and the operator's word that a restored
    // position is right (false when it is not a restored one).
    bool setLimits(int address, const TravelLimits& limits);
    bool confirmPosition(int address);

    // ---- Services for the features.
    void message(const std::string& text) override
    {
        panel.refreshIfDue();  // the window behind the box is up to date
        view.message(text);
    }
    void refresh() override { panel.refreshPanel(); }
    void apply(PanelEvent event) override;
    // Transmit one payload as one ten-byte write.
    void send(const Payload& payload) override;
    void pause(int ms, std::function<void()> then) override;
    bool paused() const override { return paused_; }
    // A run, jog, scan, read or write holds the line.
    bool linkBusy() const { return owner.busy(); }
    void defer(std::function<void()> event, bool first) override;
    void endPause() override;
    void emptyProgram() override;
    MotionProgram& motionProgram() override { return program; }
    ProgramState& programState() override { return progState; }

    // Called for every frame written (automation front ends print them).
    std::function<void(const Frame&)> frameObserver;
    // Called for every reply line the activity log takes (with its CR LF).
    std::function<void(const std::string&)> replyObserver;
    // A long program file read or write: percent done, then -1 when it ended.
    // No other event runs meanwhile; the shell may show it (a busy cursor).
    std::function<void(int)> fileProgress;

    // ---- Seams.
    SerialPort& port;
    Clock& clock;
    View& view;
    Profile& profile;

    // ---- State, one instance each for the life of the window.
    LinkState link;
    // Binds references only: the parts it ends are built below.
    LineOwner owner{link, engine, scan, paramRead, pulse, *this, *this};
    Panel panel{*this, view, log, *this, progState};
    ActivityLog log{view, *this, replyObserver};
    Connection connection{port, link, owner, clock, *this, view, *this, panel, log, *this};
    MotionProgram program;
    ProgramState progState;
    AddStep addStep{panel, stagePanel, view, *this, log, *this, *this};
    ProgramEditing editing{panel, view, *this, engine, log, *this, *this};
    ProgramFiles files{panel, view, *this, engine, log, *this, *this, fileProgress};
    Engine engine{*this, link, clock, *this, *this, view, *this, panel, log, *this, records, positionLog,
                  journal};
    // Attached by a front end before onInit; without one nothing is journaled.
    PositionJournal journal{records, *this};
    PositionLog positionLog{*this, systemWallClock()};  // off until a front end starts it
    PositionLogPanel positionLogPanel{view, *this, profile, positionLog};
    BusScan scan{*this, clock, view, *this, *this, link, records};
    // clang-format off
    ManualMotion manual{*this, port, *this, view, panel, owner, engine, addStep, stagePanel, records,
                        progState};
    Selections selections{port, *this, view, panel, *this, owner, paramRead, stagePanel, records,
                          stageTable, dialogs};
    ParameterRead paramRead{*this, link, clock, *this, view, *this, panel, log, records,
                            stageTable, stagePanel, dialogs, manual};
    ParameterWrite paramWrite{*this, port, link, clock, *this, view, *this, panel, records,
                              stageTable, stagePanel, paramDialog};
    // clang-format on
    MarkDesk marks{view, *this, profile, records, panel, engine, *this, owner, port};
    PulseOutput pulse{*this, clock, *this, view, pulseDialog, paramDialog};
    StageTypeTable stageTable;
    AddressRecords records;
    CustomStage customStage;     // dialog 146, keeps its values between openings
    ParamSetDialog paramDialog;  // dialog 140, keeps its working values between openings
    PulseSetDialog pulseDialog;  // dialog 145, keeps its values between openings
    SettingsDialogs dialogs{paramDialog, pulseDialog};
    StagePanel stagePanel{*this, view, panel, *this, profile, records, stageTable, customStage};
        // clang-format off
    Dispatch dispatch{link, *this, *this, panel, log, owner, engine, scan, pulse, paramRead,
                      paramWrite, manual, program};
    // clang-format on  // received bytes -> replies -> features

    // Runs one event (see panel/guarded.h).
    template <class F>
    void guarded(F&& f)
    {
        kvt::guarded(owner, *this, std::forward<F>(f));
        followSettings(records);
        if (journal.active()) keepStages();
        journal.follow([this](int a) { return engine.underWay(static_cast<std::uint8_t>(a)); });
        positionLogPanel.follow();
    }

private:
    void handleCommand(int ctl);
    void handleTimer(int id);
    void drainDeferred();
    // With a journal, each address's stage reaches the profile as soon as it
    // changes: after a crash a journaled position is read in the unit it
    // was summed in, not found in another and lost.
    void keepStages();
    struct KeptStage {
        int stageType = kNoStageType;
        double resolution = 0;
        std::string unit;
        bool operator==(const KeptStage&) const = default;
    };
    std::array<KeptStage, AddressRecords::kCount> stagesKept_{};
    bool stagesLearned_ = false;
    // A command that would start an exchange while a pulse chain waits for
    // its target: refused, with the reason (true).
    bool pulseHoldsLine(int ctl);

    bool paused_ = false;
    // Each pause's own number: a timer of a pause that was ended finds a
    // later number here and does nothing.
    std::uint64_t pauseId_ = 0;
    std::deque<std::function<void()>> deferred_;
};

// The program table's edits, for the shell's table over this core.
inline TableEditing tableEditing(StageCtrl& c)
{
    return TableEditing(c.panel, c.stagePanel, c.view, c, c.engine, c.records, c.log, c, c);
}

// What closing now would cut short or throw away.
inline std::vector<std::string> workAtRisk(const StageCtrl& c)
{
    return workAtRisk(c.owner, c.program);
}

}  // namespace kvt
