#include "serving/window_service.h"

#include <QCoreApplication>

#include "base/texts.h"
#include "serving/line_server.h"
#include "serving/served_clients.h"

namespace kvt::cli {

namespace {

// The window's simulated bus answers to `--port sim`, as stagectl's does.
const char* const kSimulatedBus = "simulated bus";

// Controls whose click sends frames.
bool sends(int ctl)
{
    switch (ctl) {
        case ScanButton:
        case JogButton:
        case MoveToButton:
        case JogForwardKey:
        case JogBackwardKey:
        case RunButton:
        case StageResetButton:
        case ParamButton:
        case PulseButton:
        case ApertureButton:
        case AddressList:
            return true;
        default:
            return false;
    }
}

}  // namespace

WindowService::WindowService(View& window)
    : out_(nowhere_, false), main_(out_, false), param_(out_, false), pulse_(out_, false), custom_(out_, false)
{
    main_.showIn(&window);
    follow_.setInterval(200);
    QObject::connect(&follow_, &QTimer::timeout, this, [this] { follow(); });
}

WindowService::~WindowService()
{
    close();
}

void WindowService::attach(const Window& w)
{
    window_ = std::make_unique<Window>(w);
    param_.showIn(&w.param);
    pulse_.showIn(&w.pulse);
    custom_.showIn(&w.custom);
    w.core.paramDialog.setView(&param_);
    w.core.pulseDialog.setView(&pulse_);
    w.core.customStage.setView(&custom_);
    front_.reset(new Frontend{w.core,
                              main_,
                              param_,
                              pulse_,
                              custom_,
                              [this](const std::function<bool()>& done) {
                                  while (!done()) {
                                      if (closed_) return false;
                                      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                                  }
                                  return true;
                              },
                              [this]() -> std::string { return closed_ ? "the window closed" : ""; },
                              "",
                              false,
                              w.portNames,
                              out_,
                              nowhere_});
    commands_ = std::make_unique<Commands>(*front_);
    follow_.start();
}

void WindowService::follow()
{
    if (!window_ || closed_) return;
    const StageCtrl& c = window_->core;
    std::string port;
    if (c.link.linkOpen) {
        const auto items = main_.items(PortList);
        const int i = main_.selection(PortList);
        if (i >= 0 && i < static_cast<int>(items.size())) port = items[static_cast<std::size_t>(i)];
        if (port == kSimulatedBus) port = "sim";
    }
    if (port == served_ && !closing_) return;
    if (!stopServing()) return;
    if (port.empty()) return;
    ServedClients::Hooks hooks;
    hooks.log = window_->log;
    hooks.heldElsewhere = [this]() -> std::string {
        const std::string w = lineWord(window_->core);
        return w == "idle" || w == "closed" ? "" : "the window: " + w;
    };
    server_ = std::make_unique<LineServer>(hooks);
    globals_ = Options{};
    globals_.port = port;
    front_->portName = port == "sim" ? kSimulatedBus : port;
    clients_ = std::make_unique<ServedClients>(*commands_, *front_, globals_, server_->hooks());
    // Answering only while a client's command runs: the window's own boxes stay the window's.
    clients_->commandStarts = [this] {
        for (ConsoleView* v : {&main_, &param_, &pulse_, &custom_}) v->setAnswering(true);
    };
    clients_->commandEnds = [this] {
        for (ConsoleView* v : {&main_, &param_, &pulse_, &custom_}) v->setAnswering(false);
    };
    server_->serve(*clients_);
    std::string why;
    bool ok = server_->listenLocal(localSocketPath(port), why);
    if (ok && tcpPort_ > 0) ok = server_->listenTcp("127.0.0.1", tcpPort_, "", why);
    served_ = port;
    closing_ = false;
    if (!ok) {
        stopServing();
        served_ = port;  // not tried again until the port changes
        if (refused_ != port && window_->failed) window_->failed(why);
        refused_ = port;
    }
}

bool WindowService::stopServing()
{
    if (clients_) {
        clients_->close();
        // Only a client's command is stopped: the window's own run is the
        // window's, and a box raised from here could meet a window going away.
        if (!clients_->holder().empty()) clients_->stopAll("the window");
        // A client's command waits below us: it ends first, then we go.
        if (clients_->pumping()) return false;
    }
    if (server_) server_->closeAll();
    clients_.reset();
    server_.reset();
    served_.clear();
    return true;
}

void WindowService::setTcpPort(int port)
{
    // A hand-edited profile value no port can have means none, not that value cut to 16 bits.
    tcpPort_ = port > 0 && port <= 65535 ? port : 0;
    // Listened on again with it, once what a client runs has ended.
    closing_ = true;
    refused_.clear();
    follow();
}

void WindowService::close()
{
    closed_ = true;
    follow_.stop();
    stopServing();
}

std::size_t WindowService::clients() const
{
    return clients_ ? clients_->count() : 0;
}

std::string WindowService::busyFor(int ctl) const
{
    if (!clients_ || !sends(ctl)) return {};
    return clients_->holder();
}

bool WindowService::stopFromWindow()
{
    if (!clients_ || clients_->holder().empty()) return false;
    clients_->stopAll("the window");
    return true;
}

std::string WindowService::where() const
{
    return server_ ? server_->where() : "";
}

}  // namespace kvt::cli
