/*
 * Hands one record to both dialogs, so parameters and pulse target belong to the same address.
 */
#include "stage/settings_dialogs.h"

#include "stage/address_records.h"
#include "stage/param_set_dialog.h"
#include "stage/pulse_dialog.h"

namespace kvt {

void SettingsDialogs::follow(const AddressRecord& rec) const
{
    param.loadWorkingParameters(rec.deviceAddressCode, rec.microstepCode, rec.stepFactor,
                                rec.startSpeed, rec.keySpeed, rec.controllerFlags);
    // Code 4 is address 5; code -1 gives 0, which output() refuses.
    pulse.setTargetAddress(rec.deviceAddressCode + 1);
}

}  // namespace kvt
