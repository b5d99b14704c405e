#pragma once
// CStageCtrlDlg: the main window. It builds the widgets, maps each control
// number to its widget, and forwards every event into the core.
#include <QDialog>
#include <memory>

#include "app/ini_profile.h"
#include "app/ms_comm.h"
#include "app/qt_clock.h"
#include "app/qt_view.h"
#include "panel/stage_ctrl.h"

namespace kvt {

class CStageCtrlDlg : public QDialog {
    Q_OBJECT
public:
    struct Options {
        std::vector<std::string> extraPorts;  // --port NAME
        QString profilePath = IniProfile::defaultPath();
    };
    explicit CStageCtrlDlg(const Options& options, QWidget* parent = nullptr);
    ~CStageCtrlDlg() override;

    StageCtrl& core() { return *core_; }
    QtView& view() { return view_; }
    CMSComm& comm() { return comm_; }
    QtClock& clock() { return clock_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private:
    void buildWindow();
    void wire(int ctl, QWidget* w);

    QtView view_{this};
    CMSComm comm_;
    QtClock clock_;
    IniProfile profile_;
    std::unique_ptr<StageCtrl> core_;
    bool destroyed_ = false;
};

}  // namespace kvt
