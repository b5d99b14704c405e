#pragma once
// The main panel's selections: an address (the first selection of an address
// reads its controller, later ones load the stored record), a speed, a
// direction; and the copy of the selected address's position into the display.
namespace kvt {

class Panel;
class StageCtrl;
class StageTypeTable;

class Selections {
public:
    explicit Selections(StageCtrl& c) : c_(c) {}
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
    StageCtrl& c_;
};

// The unit labels 1029 and 1047 for a stage type row.
void showUnitLabels(Panel& panel, const StageTypeTable& table, int row);

}  // namespace kvt
