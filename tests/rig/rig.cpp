/*
 * Joins the core to its fakes, so that timers falling due on the virtual clock reach the core's
 * own handler.
 */
#include "rig/rig.h"

#include "link/frame.h"

namespace kvt::test {

Bytes frameOf(std::initializer_list<int> payload)
{
    // Only the two lead bytes are added; the payload supplies the other eight.
    Bytes b{0x11, 0x11};
    for (int v : payload) b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

std::string hex(const Bytes& b) { return hexBytes(b.data(), b.size()); }

Rig::Rig(std::vector<std::string> ports)
{
    port.names = std::move(ports);
    clock.onTimer = [this](int id) { ctrl.onTimer(id); };
}

void Rig::connect()
{
    start();
    // Set in the view alone, so the core gets no command until the button press.
    view.select(PortList, 0);
    press(ConnectButton);
}

std::vector<std::string> Rig::frames() const
{
    std::vector<std::string> out;
    for (const auto& w : port.writes) out.push_back(hex(w));
    return out;
}

}  // namespace kvt::test
