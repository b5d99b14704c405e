#include "app/bitmap_edit.h"

#include <QPainter>
#include <QScrollBar>

namespace kvt {

CBitmapEdit::CBitmapEdit(const QString& background, QWidget* parent)
    : QPlainTextEdit(parent), background_(background)
{
    setFrameShape(QFrame::StyledPanel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The text lies on the picture: the viewport itself paints nothing.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    setPalette(pal);
    viewport()->setAutoFillBackground(false);
    // The picture covers every pixel: nothing behind the log needs painting.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // A log that grows for hours keeps no undo history of its own growth.
    setUndoRedoEnabled(false);
    connect(this, &QPlainTextEdit::textChanged, viewport(), qOverload<>(&QWidget::update));
}

void CBitmapEdit::paintEvent(QPaintEvent* e)
{
    {
        QPainter p(viewport());
        if (scaled_.size() != viewport()->size()) {
            scaled_ = background_.isNull()
                          ? QPixmap()
                          : background_.scaled(viewport()->size(), Qt::IgnoreAspectRatio,
                                               Qt::SmoothTransformation);
        }
        if (scaled_.isNull())
            p.fillRect(viewport()->rect(), Qt::white);
        else
            p.drawPixmap(0, 0, scaled_);
    }
    QPlainTextEdit::paintEvent(e);
}

void CBitmapEdit::scrollContentsBy(int dx, int dy)
{
    // Moving the old pixels would move the picture with the text.
    QPlainTextEdit::scrollContentsBy(dx, dy);
    viewport()->update();
}

void CBitmapEdit::resizeEvent(QResizeEvent* e)
{
    QPlainTextEdit::resizeEvent(e);
    viewport()->update();
}

}  // namespace kvt
