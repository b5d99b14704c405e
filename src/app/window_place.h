#pragma once
// Where a window of its own opens beside the fixed-size panel. Rectangles are
// window frames in screen coordinates; `available` is the screen's area less
// its panels and docks.
#include <QList>
#include <QRect>
#include <QSize>

namespace kvt {

// The first of the wanted sizes that fits to the right of the panel, else to
// its left; when none does, the last one as narrow as the wider side's room
// allows (never under `minimum`), flush with that side's screen edge, so that
// it covers the panel only by what the room lacks. Never past `available`.
QRect besidePanel(const QRect& panel, const QRect& available, const QList<QSize>& wanted,
                  QSize minimum);

// A remembered frame cut to `available` (never under `minimum`) and moved
// into it.
QRect keptWithin(const QRect& frame, const QRect& available, QSize minimum);

}  // namespace kvt
