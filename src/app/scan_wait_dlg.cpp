#include "app/scan_wait_dlg.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "app/ui_texts.h"
#include "base/texts.h"

namespace kvt {

CScanWaitDlg::CScanWaitDlg(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(false);
    // Without a caption the window draws its own edge.
    auto* frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(24, 16, 24, 16);
    box->addWidget(sourced(new QLabel, kScanWaitTitle.source), 0, Qt::AlignCenter);
    box->addWidget(sourced(new QLabel, kScanWaitHint.source), 0, Qt::AlignCenter);
    setFixedSize(240, 90);
}

void CScanWaitDlg::showEvent(QShowEvent* e)
{
    // Over the middle of the main window, where the operator is looking.
    if (QWidget* owner = parentWidget()) {
        const QRect r = owner->frameGeometry();
        move(r.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(e);
}

}  // namespace kvt
