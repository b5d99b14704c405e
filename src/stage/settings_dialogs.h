#pragma once
// The device parameter dialog's working values and the pulse dialog's target
// address follow the controller settings of a read or selected address.
namespace kvt {

class ParamSetDialog;
class PulseSetDialog;
struct AddressRecord;

struct SettingsDialogs {
    ParamSetDialog& param;
    PulseSetDialog& pulse;
    void follow(const AddressRecord& rec) const;
};

}  // namespace kvt
