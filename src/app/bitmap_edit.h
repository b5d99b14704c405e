#pragma once
// CBitmapEdit: the activity log panel. A multi-line edit drawn over a picture
// stretched across its whole client area; the picture is redrawn after every
// change and every scroll, so text never leaves traces on it.
#include <QPixmap>
#include <QPlainTextEdit>

namespace kvt {

class CBitmapEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CBitmapEdit(const QString& background, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPixmap background_;
    QPixmap scaled_;  // the picture at the viewport's size
};

}  // namespace kvt
