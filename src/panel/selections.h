#pragma once
// The main panel's selections: an address (the first selection of an address
// reads its controller, later ones load the stored record), a speed, a
// direction; and the copy of the selected address's position into the display.
namespace kvt {

class AddressRecords;
class Buttons;
class Exchanges;
class Panel;
class ParameterRead;
class Screen;
class SerialPort;
class StagePanel;
class StageTypeTable;
class View;
struct SettingsDialogs;

class Selections {
public:
    // clang-format off
    Selections(const SerialPort& port, Screen& screen, View& view, Panel& panel, Buttons& buttons,
               const Exchanges& exchanges, ParameterRead& read, StagePanel& stagePanel,
               AddressRecords& records, const StageTypeTable& table,
               const SettingsDialogs& dialogs)
        : port_(port), screen_(screen), view_(view), panel_(panel), buttons_(buttons),
          exchanges_(exchanges), read_(read), stagePanel_(stagePanel), records_(records),
          table_(table), dialogs_(dialogs)
    {
    }
    // clang-format on
    void addressSelected();    // list 1021
    void speedSelected();      // list 1090
    void directionSelected();  // list 1093
    // End of every main-window timer tick; the next refresh shows it.
    void positionCopy();
    // No address selected: the list, the field and the panel show it.
    void clearAddress();
    // An address is selected whose controller settings are known.
    bool addressKnown();

private:
    const SerialPort& port_;
    Screen& screen_;
    View& view_;
    Panel& panel_;
    Buttons& buttons_;
    const Exchanges& exchanges_;
    ParameterRead& read_;
    StagePanel& stagePanel_;
    AddressRecords& records_;
    const StageTypeTable& table_;
    const SettingsDialogs& dialogs_;
};

// The selected address's position into the display field.
void copyPosition(View& view, Panel& panel, const AddressRecords& records);

// The address selected in the list has controller settings that were read.
bool addressKnown(View& view, const AddressRecords& records);

// The unit labels 1029 and 1047 for a stage type row.
void showUnitLabels(Panel& panel, const StageTypeTable& table, int row);

}  // namespace kvt
