#pragma once
// The program execution engine: runs the motion program step by step,
// driven by replies and by the run timer.
#include <cstdint>

namespace kvt {

class StageCtrl;

class Engine {
public:
    explicit Engine(StageCtrl& c) : c_(c) {}

    void run();  // button 1010; jog and stage reset call it too

    // Replies, called by the dispatch.
    void onDirectionAck();
    void onSpeedAck();
    void onPulsesAck();
    void onStartAck();
    void onEndOfMove();  // 'k' or 'm' that is not a restart notice
    void onRestart();    // a controller reported that it restarted

    void onRunTimer();    // tick of timer 1
    void onLinkClosed();  // the port was closed: no run goes on
    bool running() const { return running_; }

private:
    StageCtrl& c_;
    bool running_ = false;
};

}  // namespace kvt
