#pragma once
// The port the panel uses: the machine's serial ports through CMSComm, plus
// one more entry, "simulated bus", that serves virtual controllers in real
// time so the panel can be tried without hardware. It only moves bytes.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

#include "qtio/ms_comm.h"
#include "base/texts.h"
#include "link/serial_port.h"
#include "sim/bus.h"
#include "sim/bus_config.h"

namespace kvt {

inline const char* const kSimulatedBusName = "simulated bus";
// How the window's port list and status line name it.
inline const char* const kSimulatedBusLabel = KVT_TR("模拟总线");

class BusPort : public QObject, public SerialPort {
    Q_OBJECT
public:
    explicit BusPort(CMSComm& serial,
                     const std::vector<sim::ControllerSpec>& controllers = sim::defaultBus(),
                     QObject* parent = nullptr);

    std::function<void(const std::uint8_t*, std::size_t)> onBytes;
    // The port failed under us, as its state told.
    std::function<void(PortLoss)> onLost;

    std::vector<std::string> portNames() override;
    void open(const std::string& name, const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override;
    void discardInput() override;
    void write(const std::vector<std::uint8_t>& bytes) override;

    // The simulated bus lives as long as the window: positions survive a reconnect.
    sim::Bus& bus() { return bus_; }
    bool simulating() const { return simOpen_; }

private:
    sim::Nanos now() const { return since_.nsecsElapsed(); }
    void schedule();
    void run();

    CMSComm& serial_;
    QElapsedTimer since_;
    sim::Bus bus_;
    QTimer timer_;
    bool simOpen_ = false;
};

}  // namespace kvt
