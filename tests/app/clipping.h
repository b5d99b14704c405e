#pragma once
// Whether a text shows whole at the widget's present size: a label's, a
// button's, a group's title, a table's header sections (a section without a
// text counts as cut) and cells, and a box's title in its frame.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <algorithm>

namespace kvt::test {

inline bool headerCut(QHeaderView* h, QString* what)
{
    for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i)) continue;
        *what = h->model()->headerData(i, h->orientation()).toString();
        if (what->isEmpty()) {
            *what = QStringLiteral("(section %1 has no header)").arg(i);
            return true;
        }
        if (h->sectionSize(i) < h->sectionSizeHint(i)) return true;
    }
    return false;
}

inline bool cellsCut(QTableView* t, QString* what)
{
    const QAbstractItemModel* m = t->model();
    if (!m) return false;
    QStyleOptionViewItem option;
    option.initFrom(t->viewport());
    option.font = t->font();
    option.fontMetrics = t->fontMetrics();
    const int grid = t->showGrid() ? 1 : 0;
    const int margin = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
    for (int r = 0; r < std::min(m->rowCount(), 50); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            *what = i.data().toString();
            if (what->isEmpty() || t->isColumnHidden(c)) continue;
            // A text across several columns has their width less their grid
            // lines, whatever size it claims.
            if (const int span = t->columnSpan(r, c); span > 1) {
                int width = 0;
                for (int k = c; k < c + span; ++k) width += t->columnWidth(k);
                if (t->fontMetrics().horizontalAdvance(*what) + margin > width - span * grid) return true;
                continue;
            }
            if (t->itemDelegateForIndex(i)->sizeHint(option, i).width() > t->columnWidth(c) - grid) return true;
        }
    // Without a scroll bar to reach them, the columns end within the view.
    QHeaderView* h = t->horizontalHeader();
    const int last = h->logicalIndex(h->count() - 1);
    *what = QStringLiteral("(the columns pass the view's edge)");
    return t->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
           h->sectionViewportPosition(last) + h->sectionSize(last) > t->viewport()->width();
}

inline bool clipped(QWidget* w, QString* what)
{
    if (!w->isVisible()) return false;
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->wordWrap() || l->text().isEmpty() || !l->pixmap().isNull()) return false;
        *what = l->text();
        return l->fontMetrics().horizontalAdvance(l->text()) > l->contentsRect().width();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        *what = b->text();
        if (b->text().isEmpty()) return false;
        // A push button's hint holds the style's minimum width as well.
        if (qobject_cast<QPushButton*>(b))
            return b->fontMetrics().horizontalAdvance(b->text()) + 8 > b->contentsRect().width();
        return b->sizeHint().width() > b->width();
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        *what = g->title();
        return g->fontMetrics().horizontalAdvance(g->title()) + 16 > g->width();
    }
    if (auto* h = qobject_cast<QHeaderView*>(w)) return h->orientation() == Qt::Horizontal && headerCut(h, what);
    if (auto* t = qobject_cast<QTableView*>(w)) return cellsCut(t, what);
    return false;
}

// A frame's title bar holds, beside the title (bold in many window managers),
// the icon and three buttons, each about as wide as the bar is high.
inline bool titleCut(const QWidget* box)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
    return QFontMetrics(font).horizontalAdvance(box->windowTitle()) + 4 * bar > box->width();
}

}  // namespace kvt::test
