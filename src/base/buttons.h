#pragma once
// The main window's action buttons as a feature sees them: it says what
// happened, and the enabling table decides which controls that switches.
#include "base/panel_event.h"

namespace kvt {

class Buttons {
public:
    virtual ~Buttons() = default;
    virtual void apply(PanelEvent event) = 0;

protected:
    Buttons() = default;
    Buttons(const Buttons&) = default;
    Buttons& operator=(const Buttons&) = default;
};

}  // namespace kvt
