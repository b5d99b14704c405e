#pragma once
// ParameterWrite: the four register writes that store a controller's settings.

namespace kvt {

class AddressRecords;
class Buttons;
class Clock;
class Line;
class Panel;
class ParamSetDialog;
class Screen;
class SerialPort;
class StagePanel;
class StageTypeTable;
class View;
struct LinkState;

class ParameterWrite {
public:
    // clang-format off
    ParameterWrite(Line& line, const SerialPort& port, LinkState& link, Clock& clock,
                   Screen& screen, View& view, Buttons& buttons, Panel& panel,
                   AddressRecords& records, StageTypeTable& table, StagePanel& stagePanel,
                   ParamSetDialog& dialog)
        : line_(line), port_(port), link_(link), clock_(clock), screen_(screen), view_(view),
          buttons_(buttons), panel_(panel), records_(records), table_(table),
          stagePanel_(stagePanel), dialog_(dialog)
    {
    }
    // clang-format on
    // Button 1055: the device parameter dialog, then the write when it is saved.
    void openDialog();
    // Checks the main window's parameters, records them and sends the first write.
    void start();
    void onReply();  // a 'W' reply while writing parameters

private:
    void request(int first, int count, int v1, int v2, int v3);

    Line& line_;
    const SerialPort& port_;
    LinkState& link_;
    Clock& clock_;
    Screen& screen_;
    View& view_;
    Buttons& buttons_;
    Panel& panel_;
    AddressRecords& records_;
    StageTypeTable& table_;
    StagePanel& stagePanel_;
    ParamSetDialog& dialog_;
    int writeStep_ = 0;
};

}  // namespace kvt
