#pragma once
// Timed pulse output: 'H', then 'L' on its reply, then 'O' on the next.
#include <cstdint>

namespace kvt {

class StageCtrl;

class PulseOutput {
public:
    explicit PulseOutput(StageCtrl& c) : c_(c) {}
    // Button 1066: the pulse dialog, when the device parameters allow pulse output.
    void openDialog();
    void onReply(std::uint8_t letter);  // 'H' or 'L', whatever the link is busy with

private:
    StageCtrl& c_;
};

}  // namespace kvt
