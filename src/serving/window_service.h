#pragma once
// The window's side of a served line: once the window's port is open it is
// served to other programs, by the same commands as `stagectl serve`. The
// core's view is a console with the window behind it, so that a client's
// command types into the window's own fields (the operator sees them) while
// its boxes and questions go to the client, not into a modal box.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "serving/commands.h"
#include "serving/console_view.h"
#include "serving/options.h"
#include "serving/output.h"

namespace kvt::cli {

class LineServer;
class ServedClients;

class WindowService : public QObject {
public:
    explicit WindowService(View& window);
    ~WindowService() override;

    // The view the core is made with.
    View& view() { return main_; }

    struct Window {
        StageCtrl& core;
        View& param;   // the dialogs' own views, behind theirs
        View& pulse;
        View& custom;
        std::function<std::vector<std::string>()> portNames;
        std::function<void(const std::string&)> log;  // a line of the activity log
        std::function<void(const std::string&)> failed;  // the port could not be served
    };
    // Once the core and its dialogs are made; from then on the window's open
    // port is served.
    void attach(const Window& w);
    // TCP on 127.0.0.1 as well; 0: none.
    void setTcpPort(int port);
    // The window ends: nothing new starts, what runs stops.
    void close();

    std::size_t clients() const;
    // Why a click on `ctl` must not send now: a client holds the line. Empty: it may.
    std::string busyFor(int ctl) const;
    // The window's 停止 during a client's command: stops it and drops what the
    // client queued. False when no client's command runs.
    bool stopFromWindow();
    std::string where() const;

private:
    void follow();
    // False while a client's command still waits below: tried again on the next follow.
    bool stopServing();

    std::ostream nowhere_{nullptr};  // what no client is to read is dropped
    Output out_;
    ConsoleView main_, param_, pulse_, custom_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<Frontend> front_;
    std::unique_ptr<Commands> commands_;
    std::unique_ptr<LineServer> server_;
    std::unique_ptr<ServedClients> clients_;
    Options globals_;
    std::string served_;   // the port served, empty when none
    std::string refused_;  // the port that could not be served, said once
    int tcpPort_ = 0;
    bool closed_ = false;
    bool closing_ = false;  // to be served again (another TCP port)
    QTimer follow_;
};

}  // namespace kvt::cli
