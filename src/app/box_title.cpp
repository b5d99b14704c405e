#include "app/box_title.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QStyle>

namespace kvt {

void keepTitleWhole(QMessageBox& box)
{
    // The title bold, as many window managers draw it, and room for the icon
    // and three buttons, each about as wide as the bar is high.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int wanted = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 4 * bar;
    // The box sets its own fixed size from its layout's minimum.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
}

}  // namespace kvt
