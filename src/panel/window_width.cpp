#include "panel/window_width.h"

#include "base/control_ids.h"
#include "base/view.h"
#include "panel/panel.h"

namespace kvt {

void toggleWindowWidth(View& view, Panel& panel)
{
    // The label itself says which size is showing; only the size changes.
    if (view.text(WidthLabel) == kExpandedLabel) {
        panel.setText(WidthLabel, kCollapsedLabel);
        view.resize(kCollapsedRect.width, kCollapsedRect.height);
    } else {
        panel.setText(WidthLabel, kExpandedLabel);
        view.resize(kExpandedRect.width, kExpandedRect.height);
    }
}

}  // namespace kvt
