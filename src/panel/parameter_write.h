#pragma once
// ParameterWrite: the four register writes that store a controller's settings.

namespace kvt {

class StageCtrl;

class ParameterWrite {
public:
    explicit ParameterWrite(StageCtrl& c) : c_(c) {}
    // Button 1055: the device parameter dialog, then the write when it is saved.
    void openDialog();
    // Checks the main window's parameters, records them and sends the first write.
    void start();
    void onReply();  // a 'W' reply while writing parameters

private:
    void request(int first, int count, int v1, int v2, int v3);

    StageCtrl& c_;
    int writeStep_ = 0;
};

}  // namespace kvt
