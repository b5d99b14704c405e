#include "qtio/sim_bus_port.h"

#include <algorithm>

namespace kvt {

BusPort::BusPort(CMSComm& serial, const std::vector<sim::ControllerSpec>& controllers,
                 QObject* parent)
    : QObject(parent), serial_(serial), bus_(controllers)
{
    since_.start();
    bus_.timeSource = [this] { return now(); };
    // A real line takes its time; operators see the panel as it will be.
    bus_.setPacing(true);
    bus_.output = [this](const sim::Bytes& b) {
        // The timer runs on while a message box opened for these bytes is up.
        schedule();
        if (simOpen_ && onBytes) onBytes(b.data(), b.size());
    };
    bus_.onVanish = [this](const std::string&) {
        simOpen_ = false;
        if (onLost) onLost(PortLoss::Removed);
    };
    serial_.onBytes = [this](const std::uint8_t* d, std::size_t n) {
        if (onBytes) onBytes(d, n);
    };
    serial_.onLost = [this](PortLoss how) {
        if (onLost) onLost(how);
    };
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { run(); });
}

std::vector<std::string> BusPort::portNames()
{
    std::vector<std::string> names = serial_.portNames();
    if (std::find(names.begin(), names.end(), kSimulatedBusName) == names.end())
        names.push_back(kSimulatedBusName);
    return names;
}

void BusPort::open(const std::string& name, const LineSettings& settings)
{
    if (name != kSimulatedBusName) {
        simOpen_ = false;
        serial_.open(name, settings);
        return;
    }
    serial_.close();
    run();  // what fell due while nobody listened stays unheard
    simOpen_ = true;
}

void BusPort::close()
{
    simOpen_ = false;
    serial_.close();
}

bool BusPort::isOpen() const
{
    return simOpen_ || serial_.isOpen();
}

void BusPort::discardInput()
{
    // The simulated line hands every byte over as it arrives: nothing waits.
    if (!simOpen_) serial_.discardInput();
}

void BusPort::write(const std::vector<std::uint8_t>& bytes)
{
    if (!simOpen_) {
        serial_.write(bytes);
        return;
    }
    bus_.receive(bytes, now());
    schedule();
}

void BusPort::run()
{
    bus_.runUntil(now());
    schedule();
}

void BusPort::schedule()
{
    const sim::Nanos due = bus_.nextDue();
    if (due == sim::kNever) {
        timer_.stop();
        return;
    }
    const sim::Nanos left = std::max<sim::Nanos>(0, due - now());
    // Round up so the timer never fires before the bus has something due.
    timer_.start(static_cast<int>(
        std::min<sim::Nanos>((left + sim::kNanosPerMs - 1) / sim::kNanosPerMs, 1 << 30)));
}

}  // namespace kvt
