#pragma once
// CBitmapEdit: the activity log panel. A multi-line edit drawn over a picture
// stretched across its whole client area. The picture stays where it is while
// the text scrolls, so a scroll repaints the whole view: appended lines and
// the scroll that follows them are painted together, at most once per display
// frame, however many replies came in between.
//
// A run of a million steps puts a million-line listing into it. Laying that out
// in one call freezes the window for seconds, so a large text goes in by
// slices from the event loop, each kept to a few milliseconds; the edit is
// read-only until the last slice is in, and text appended meanwhile queues
// behind it, so the order of lines never changes.
#include <QElapsedTimer>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <string>

namespace kvt {

// Multi-line edits hold LF; the core's texts carry CR LF.
QString toWidgetText(const char* data, std::size_t n);
std::string fromWidgetText(QString text);

class CBitmapEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CBitmapEdit(const QString& background, QWidget* parent = nullptr);

    // The log's own transfers, in the core's CR LF text.
    void setLogText(std::string text);
    void appendLogText(const std::string& text);
    // Puts `line` (0-based) at the top, now and again as slices arrive.
    void scrollToLine(int line);
    // What the log holds, the slices still to come included.
    std::string logText() const;
    bool filling() const { return fill_.isActive(); }

    // Bytes per slice, and the time a turn of the event loop may spend on them.
    static constexpr std::size_t kSliceBytes = 8 * 1024;
    static constexpr int kTurnMs = 4;
    // The shortest time between two repaints that appending and scrolling cause.
    static constexpr int kFrameMs = 16;

protected:
    void paintEvent(QPaintEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void fillTurn();
    // Takes the next slice of pending_: ends at a line end where there is one,
    // never inside a UTF-8 sequence.
    QString nextSlice(std::size_t maxBytes);
    void insertAtEnd(const QString& t);
    // Follows the core's scroll target as lines arrive, unless the operator
    // has scrolled away in the meantime.
    void followScroll();
    // Runs a change of the text or of the scroll position without the
    // repaint it would cause at once; one repaint of the whole view follows,
    // at most once per frame.
    template <class F>
    void quietly(F&& change);
    void repaintSoon();

    QPixmap background_;
    QPixmap scaled_;  // the picture at the viewport's size
    std::string pending_;
    std::size_t pendingAt_ = 0;
    int scrollLine_ = -1;
    int scrolledTo_ = -1;  // where the fill last put the view
    bool wasReadOnly_ = false;
    QTimer fill_;
    QTimer repaint_;
    QElapsedTimer lastRepaint_;
};

// The log's scroll bar: a new line moves its handle by less than a pixel
// most of the time, and then nothing of it needs painting.
class LogScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* e) override;

private:
    struct Look {
        QRect handle;
        bool atMin = false, atMax = false;
        bool operator==(const Look& o) const
        {
            return handle == o.handle && atMin == o.atMin && atMax == o.atMax;
        }
    };
    Look look() const;
    Look painted_;
    bool everPainted_ = false;
    bool checkPending_ = false;
};

}  // namespace kvt
