#pragma once
// ParameterWrite: the four register writes that store a controller's settings.

namespace kvt {

class StageCtrl;

class ParameterWrite {
public:
    explicit ParameterWrite(StageCtrl& c) : c_(c) {}
    void start();
    void onReply();  // a 'W' reply while writing parameters

private:
    StageCtrl& c_;
    int writeStep_ = 0;
};

}  // namespace kvt
