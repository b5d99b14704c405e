#include "panel/window_width.h"

#include "panel/stage_ctrl.h"

namespace kvt {

void toggleWindowWidth(StageCtrl& c)
{
    // The label itself says which size is showing; only the size changes.
    if (c.view.text(WidthLabel) == kExpandedLabel) {
        c.panel.setText(WidthLabel, kCollapsedLabel);
        c.view.resize(kCollapsedRect.width, kCollapsedRect.height);
    } else {
        c.panel.setText(WidthLabel, kExpandedLabel);
        c.view.resize(kExpandedRect.width, kExpandedRect.height);
    }
}

}  // namespace kvt
