#pragma once
// CStageCtrlDlg: the main window. It builds the widgets, maps each control
// number to its widget, and forwards every event into the core.
#include <QDialog>
#include <memory>
#include <optional>

#include "qtio/ini_profile.h"
#include "qtio/journal_beside.h"
#include "qtio/language.h"
#include "qtio/ms_comm.h"
#include "qtio/qt_clock.h"
#include "app/qt_view.h"
#include "app/scan_wait_dlg.h"
#include "qtio/sim_bus_port.h"
#include "serving/window_service.h"
#include "panel/stage_ctrl.h"

class QAction;
class QGridLayout;

namespace kvt {

class ProgramWindow;
class RunStatusView;

class CStageCtrlDlg : public QDialog {
    Q_OBJECT
public:
    struct Options {
        std::vector<std::string> extraPorts;  // --port NAME
        QString profilePath = IniProfile::defaultPath();
        // Stands in for the serial adapter when set (tests).
        SerialPort* port = nullptr;
        // --lang: this run's language; without it the profile's choice.
        std::optional<Language> language;
    };
    explicit CStageCtrlDlg(const Options& options, QWidget* parent = nullptr);
    ~CStageCtrlDlg() override;

    StageCtrl& core() { return *core_; }
    QtView& view() { return view_; }
    RunStatusView& statusView() { return *status_; }
    // The system's ports and the simulated bus, as the port list shows them.
    BusPort& busPort() { return busPort_; }
    // The About item (string 101), as the system or context menu shows it.
    QAction* aboutAction() const { return aboutAction_; }
    void showAbout();
    // The program table and path plot, in their own window (made once).
    ProgramWindow* openProgramWindow();
    // The context menu's language items: every text at once, remembered.
    void setLanguage(Language l);
    QAction* languageAction(Language l) const { return l == Language::English ? english_ : chinese_; }
    // Other programs reach the open port through the window.
    cli::WindowService& service() { return service_; }
    // The context menu's TCP port for clients on this machine (0: none), remembered.
    void setClientTcpPort(int port);
    QAction* tcpAction() const { return tcp_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void done(int r) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;
#endif

private:
    void buildWindow();
    void buildHidden();
    // The target field and 移动到 in `row` of the position's grid; the jog keys
    // (move_to_widgets.cpp).
    void addMoveTo(QGridLayout* grid, int row);
    void addJogKeys();
    // The position log's check box, file and label (position_log_row.cpp).
    QWidget* buildPositionLogRow();
    void addAboutItem();
    // Binds the control number and forwards the widget's operator events.
    void wire(int ctl, QWidget* w);
    void shutDown();
    // The program window beside the panel the first time, where it was left
    // after that (the profile keeps it), always within the screen's free area.
    void placeBesidePanel();
    void keepOnScreen();
    void rememberProgramWindow();

    QtView view_{this};
    // In front of the window's view: a served client's command answers its own boxes.
    cli::WindowService service_{view_};
    CMSComm comm_;
    BusPort busPort_{comm_};
    QtClock clock_;
    IniProfile profile_;
    // Outlives the core, whose shutdown writes it last.
    std::unique_ptr<platform::JournalFile> journal_;
    std::unique_ptr<StageCtrl> core_;
    CScanWaitDlg scanWait_{this};
    RunStatusView* status_ = nullptr;
    QAction* aboutAction_ = nullptr;
    QAction* chinese_ = nullptr;
    QAction* english_ = nullptr;
    QAction* tcp_ = nullptr;
    ProgramWindow* programWindow_ = nullptr;
    bool destroyed_ = false;
    bool askingToClose_ = false;
};

}  // namespace kvt
