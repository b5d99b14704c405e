#pragma once
// The stage settings of the main window: applying a chosen stage type to the
// selected address, the two speed lists, the resolution formula, and the
// address records' trip through the profile at start-up and shutdown.
#include "stage/stage_types.h"

namespace kvt {

class AddressRecords;
class Buttons;
class CustomStage;
class Panel;
class Profile;
class Screen;
class View;
struct AddressRecord;

class StagePanel {
public:
    StagePanel(Screen& screen, View& view, Panel& panel, Buttons& buttons, Profile& profile,
               AddressRecords& records, StageTypeTable& table, CustomStage& custom)
        : screen_(screen),
          view_(view),
          panel_(panel),
          buttons_(buttons),
          profile_(profile),
          records_(records),
          table_(table),
          custom_(custom)
    {
    }

    // The parameter dialog's working microstep code; the speed lists follow
    // it. -1 (nothing chosen yet) counts as 20 microsteps. The parameter
    // dialog sets it when it loads or changes its values.
    MicrostepCode workingMicrostepCode = -1;

    // Start-up: the stage type list's rows and the records from the profile.
    void onInit();
    // Shutdown: the records' stage types and resolutions to the profile.
    void saveRecords();

    // Selection change in list 1041 (also run for an identified aperture).
    void applyStageType();
    // An address's stored row becomes the list's and the table's; "Others"
    // brings back the address's own custom stage. No row chosen clears the list.
    void showRecordRow(const AddressRecord& rec);
    // Moving needs a stage type shown in the list: without one, message 137
    // and false, since no travel can be turned into pulses.
    bool requireStageType();
    // Refills the run speed list 1090 and the key speed list 1091.
    void refreshSpeedLists();
    // Label 1036: the resolution formula.
    void showFormula();

private:
    void applyCustom(AddressRecord& rec);
    bool applyListed(int row, AddressRecord& rec);

    Screen& screen_;
    View& view_;
    Panel& panel_;
    Buttons& buttons_;
    Profile& profile_;
    AddressRecords& records_;
    StageTypeTable& table_;
    CustomStage& custom_;
};

}  // namespace kvt
