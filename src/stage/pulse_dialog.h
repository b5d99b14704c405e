#pragma once
// The pulse dialog (145): high time, low time and count of a timed pulse
// train. It lives as long as the main window and keeps its values between
// openings; 输出脉冲 sends the first frame, the replies drive the rest.
#include <cstdint>
#include <functional>

#include "link/frame.h"
#include "base/view.h"

namespace kvt {

class PulseSetDialog {
public:
    std::int32_t highMs = 0;
    std::int32_t lowMs = 0;
    std::int32_t pulseNumber = 0;  // 0 until the first opening

    void setView(View* v) { view_ = v; }
    // Sends a payload through the main window's port.
    std::function<void(const Payload&)> send;

    void setTargetAddress(int address) { targetAddress_ = address; }
    int targetAddress() const { return targetAddress_; }

    // Before the dialog shows: the defaults at the first opening, then the fields.
    void open();
    // 输出脉冲, 默认设置, 退出.
    void onCommand(int ctl);
    void defaults();
    // False when a field is refused: its message shows and nothing is sent.
    bool output();

private:
    void showFields();

    View* view_ = nullptr;
    int targetAddress_ = 0;
};

}  // namespace kvt
