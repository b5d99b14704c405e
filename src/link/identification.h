#pragma once
// ParameterRead: reads a controller's settings and identification in three
// requests under one 5-second time-out (timer 2).

namespace kvt {

class StageCtrl;

class ParameterRead {
public:
    explicit ParameterRead(StageCtrl& c) : c_(c) {}
    void start();
    void onReply();     // an 'R' reply while reading parameters
    // Timer 2: ends a pending read or write.
    void onSettingsTimeout();

private:
    StageCtrl& c_;
    int identStage_ = 0;
};

}  // namespace kvt
