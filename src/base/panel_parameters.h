#pragma once
// A controller's six settings as the panel and the dialogs hold them.

namespace kvt {

// The selected address's controller parameters as the main window holds them.
struct PanelParameters {
    int deviceAddressCode = -1;
    int controllerFlags = 0;
    int microstepCode = -1;
    int stepFactor = 0;
    int startSpeed = 0;
    int keySpeed = 0;
};

}  // namespace kvt
