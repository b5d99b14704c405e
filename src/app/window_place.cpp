/*
 * Works out window frames from rectangles alone and moves no window itself. Both entry points
 * settle the size with cut first and the position with movedInto after, because the position's
 * limits depend on the final size.
 */
#include "app/window_place.h"

#include <algorithm>

namespace kvt {

namespace {

constexpr int kGap = 8;  // between the panel and the window

// Inside `available` as far as it reaches: the top left wins over the bottom right.
QPoint movedInto(QPoint at, QSize size, const QRect& available)
{
    // QRect's right() is the last pixel inside, hence the + 1: in an area from 0 to 99 a width of
    // 30 gives x at most 70.
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - size.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - size.height())));
    return at;
}

QSize cut(QSize size, QSize minimum, const QRect& available)
{
    // The area is applied last, so it wins over a minimum larger than the screen.
    return size.expandedTo(minimum).boundedTo(available.size());
}

}  // namespace

QRect besidePanel(const QRect& panel, const QRect& available, const QList<QSize>& wanted,
                  QSize minimum)
{
    const int right = available.right() - panel.right() - kGap;
    const int left = panel.left() - available.left() - kGap;
    for (const QSize& w : wanted) {
        const QSize size = cut(w, minimum, available);
        if (size.width() <= right)
            return QRect(movedInto({panel.right() + 1 + kGap, panel.top()}, size, available), size);
        if (size.width() <= left)
            return QRect(movedInto({panel.left() - kGap - size.width(), panel.top()}, size, available), size);
    }
    const bool toRight = right >= left;
    QSize size = cut(wanted.isEmpty() ? minimum : wanted.last(), minimum, available);
    // With 200 pixels of room, a last wish of 500 and a minimum of 300, the width becomes 300 and
    // the window overlaps the panel.
    size.setWidth(std::min(size.width(), std::max(toRight ? right : left, minimum.width())));
    size = cut(size, minimum, available);
    const int x = toRight ? available.right() + 1 - size.width() : available.left();
    return QRect(movedInto({x, panel.top()}, size, available), size);
}

QRect keptWithin(const QRect& frame, const QRect& available, QSize minimum)
{
    const QSize size = cut(frame.size(), minimum, available);
    return QRect(movedInto(frame.topLeft(), size, available), size);
}

}  // namespace kvt
