#include "app/bitmap_edit.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextCursor>
#include <utility>

namespace kvt {

QString toWidgetText(const char* data, std::size_t n)
{
    QString q = QString::fromUtf8(data, static_cast<qsizetype>(n));
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return q;
}

std::string fromWidgetText(QString q)
{
    q.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return q.toStdString();
}

CBitmapEdit::CBitmapEdit(const QString& background, QWidget* parent)
    : QPlainTextEdit(parent), background_(background)
{
    setFrameShape(QFrame::StyledPanel);
    setVerticalScrollBar(new LogScrollBar(Qt::Vertical, this));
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
    // What the operator types repaints the whole view too (a reflow moves the
    // lines below over the picture).
    connect(this, &QPlainTextEdit::textChanged, viewport(), qOverload<>(&QWidget::update));
    fill_.setInterval(0);
    connect(&fill_, &QTimer::timeout, this, &CBitmapEdit::fillTurn);
    repaint_.setSingleShot(true);
    connect(&repaint_, &QTimer::timeout, this, [this] {
        lastRepaint_.start();
        viewport()->update();
    });
}

template <class F>
void CBitmapEdit::quietly(F&& change)
{
    // With its updates off the view neither moves its old pixels (which would
    // move the picture with the text) nor asks for a repaint of its own.
    QWidget* v = viewport();
    const bool wasOff = v->testAttribute(Qt::WA_UpdatesDisabled);
    v->setAttribute(Qt::WA_UpdatesDisabled, true);
    const QSignalBlocker quiet(this);  // textChanged: the repaint comes below
    change();
    v->setAttribute(Qt::WA_UpdatesDisabled, wasOff);
    repaintSoon();
}

void CBitmapEdit::repaintSoon()
{
    if (repaint_.isActive()) return;
    const qint64 since = lastRepaint_.isValid() ? lastRepaint_.elapsed() : kFrameMs;
    if (since >= kFrameMs) {
        lastRepaint_.start();
        viewport()->update();
    } else {
        repaint_.start(static_cast<int>(kFrameMs - since));
    }
}

void CBitmapEdit::setLogText(std::string text)
{
    if (filling()) {
        fill_.stop();
        setReadOnly(wasReadOnly_);
    }
    pending_ = std::move(text);
    pendingAt_ = 0;
    setPlainText(nextSlice(kSliceBytes));
    document()->setModified(false);
    if (pendingAt_ < pending_.size()) {
        wasReadOnly_ = isReadOnly();
        setReadOnly(true);
        fill_.start();
    } else {
        pending_.clear();
        pendingAt_ = 0;
    }
}

void CBitmapEdit::appendLogText(const std::string& text)
{
    if (filling()) {
        pending_ += text;
        return;
    }
    insertAtEnd(toWidgetText(text.data(), text.size()));
}

void CBitmapEdit::scrollToLine(int line)
{
    scrollLine_ = line;
    quietly([&] { verticalScrollBar()->setValue(line); });
    scrolledTo_ = verticalScrollBar()->value();
}

void CBitmapEdit::followScroll()
{
    if (scrollLine_ < 0 || verticalScrollBar()->value() != scrolledTo_) return;
    quietly([&] { verticalScrollBar()->setValue(scrollLine_); });
    scrolledTo_ = verticalScrollBar()->value();
}

std::string CBitmapEdit::logText() const
{
    std::string t = fromWidgetText(toPlainText());
    if (filling()) t.append(pending_, pendingAt_, std::string::npos);
    return t;
}

void CBitmapEdit::fillTurn()
{
    QElapsedTimer turn;
    turn.start();
    while (pendingAt_ < pending_.size() && turn.elapsed() < kTurnMs)
        insertAtEnd(nextSlice(kSliceBytes));
    if (pendingAt_ >= pending_.size()) {
        fill_.stop();
        pending_ = std::string();
        pendingAt_ = 0;
        setReadOnly(wasReadOnly_);
    }
    followScroll();
}

QString CBitmapEdit::nextSlice(std::size_t maxBytes)
{
    const std::size_t begin = pendingAt_;
    const std::size_t left = pending_.size() - begin;
    std::size_t end = pending_.size();
    if (left > maxBytes) {
        end = begin + maxBytes;
        const std::size_t lf = pending_.rfind('\n', end - 1);
        if (lf != std::string::npos && lf >= begin) {
            end = lf + 1;
        } else {
            // A line longer than a slice: cut between characters, and never
            // between the CR and the LF of a line end.
            while (end > begin + 1 && (static_cast<unsigned char>(pending_[end]) & 0xC0) == 0x80)
                --end;
            if (pending_[end - 1] == '\r') --end;
            if (end == begin) end = begin + 1;
        }
    }
    pendingAt_ = end;
    return toWidgetText(pending_.data() + begin, end - begin);
}

void CBitmapEdit::insertAtEnd(const QString& t)
{
    // Only the new text is inserted: the cost does not grow with the log.
    quietly([&] {
        QTextCursor c(document());
        c.movePosition(QTextCursor::End);
        c.insertText(t);
        document()->setModified(false);
    });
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

LogScrollBar::Look LogScrollBar::look() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void LogScrollBar::sliderChange(SliderChange change)
{
    // Orientation changes and the like repaint as always.
    const bool moves = change == SliderRangeChange || change == SliderValueChange ||
                       change == SliderStepsChange;
    if (!everPainted_ || !moves) return QScrollBar::sliderChange(change);
    // A new line changes the range, then the value: only the look they end
    // with counts, once the event that made them is over.
    if (checkPending_) return;
    checkPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            checkPending_ = false;
            if (!(look() == painted_)) update();
        },
        Qt::QueuedConnection);
}

void LogScrollBar::paintEvent(QPaintEvent* e)
{
    painted_ = look();
    everPainted_ = true;
    QScrollBar::paintEvent(e);
}

}  // namespace kvt
