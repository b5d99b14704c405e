// The position log's row of the main window: the core turns the log on and
// off, picks its file and writes the label; the row only forwards the clicks.
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "app/stage_ctrl_dlg.h"
#include "app/ui_texts.h"

namespace kvt {

namespace {

// The label is the core's text: written again in the new language.
class LogRow : public QWidget {
public:
    explicit LogRow(std::function<void()> relabel) : relabel_(std::move(relabel)) {}

protected:
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::LanguageChange) relabel_();
        QWidget::changeEvent(e);
    }

private:
    std::function<void()> relabel_;
};

}  // namespace

QWidget* CStageCtrlDlg::buildPositionLogRow()
{
    auto* row = new LogRow([this] { core_->positionLogPanel.show(); });
    // The label on a line of its own: a file's name takes room.
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    auto* check = sourced(new QCheckBox, kPositionLogToggle.source);
    setSourcedTip(check, kPositionLogTip.source);
    wire(PositionLogCheck, check);
    auto* status = new QLabel;
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    view_.bind(PositionLogStatus, status);
    auto* choose = sourced(new QPushButton, kPositionLogChoose.source);
    wire(PositionLogFileButton, choose);
    grid->addWidget(check, 0, 0);
    grid->addWidget(choose, 0, 1, Qt::AlignRight);
    grid->addWidget(status, 1, 0, 1, 2);
    // The last choice once the window is up: a file that cannot be written
    // is said over it.
    QTimer::singleShot(0, this, [this] { core_->guarded([this] { core_->positionLogPanel.restore(); }); });
    return row;
}

}  // namespace kvt
