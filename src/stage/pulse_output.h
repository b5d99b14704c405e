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
    // The first frame of a train went out.
    void onStarted();
    // From the first frame until the train's last pulse is due (the chain has
    // no end reply to wait for).
    bool inProgress() const;

private:
    StageCtrl& c_;
    bool started_ = false;
    std::uint32_t startTick_ = 0;
    std::uint32_t durationMs_ = 0;
};

}  // namespace kvt
