/*
 * Shows the state of a run and of the axes in a progress bar, a time line, a table and a status
 * line. A timer calls refresh(), which takes one snapshot and fills all four from it, so they
 * agree with each other. The table model holds the axis rows first and then one full-width line
 * for each axis that has a speed; it resets only when a row differs. The context menu of an axis
 * row leads to the limits dialog and to confirming a position, and both refresh at once instead of
 * waiting for the timer.
 */
#include "app/run_status_view.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <algorithm>

#include "app/limits_dlg.h"
#include "link/frame.h"
#include "base/texts.h"
#include "stage/address_records.h"

namespace kvt {

namespace {

QString u(const std::string& s)
{
    return QString::fromStdString(s);
}

constexpr int kPollMs = 200;
// The position and its limits first: the wide part is narrow. The model shows
// without its firmware version (the tooltip holds it whole), so that all fit.
enum Column { ColAddress, ColPosition, ColLimits, ColMoving, ColStage, ColModel, ColCount };

// A position the panel cannot vouch for carries a mark before it.
QString positionText(const AxisRow& r)
{
    switch (r.trust) {
    case PositionTrust::Unknown: return QStringLiteral("? ") + u(r.position);
    case PositionTrust::Restored: return QChar(0x21BA) + QLatin1Char(' ') + u(r.position);
    case PositionTrust::Known: break;
    }
    return u(r.position);
}

// Decides whether a poll touches the table at all. A field newly shown from AxisRow must be
// compared here too, or a change in it alone would not appear.
bool sameRows(const std::vector<AxisRow>& a, const std::vector<AxisRow>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const AxisRow& x = a[i];
        const AxisRow& y = b[i];
        if (x.address != y.address || x.model != y.model || x.stage != y.stage ||
            x.position != y.position || x.moving != y.moving || x.speed != y.speed ||
            x.measuredSpeed != y.measuredSpeed || x.trust != y.trust ||
            x.trustNote != y.trustNote || x.limits != y.limits)
            return false;
    }
    return true;
}

}  // namespace

// Returns whether anything changed, which tells refresh() to set the spans and hidden column anew.
// Equal rows cause no reset, so an idle table is not rebuilt five times a second.
bool AxisTableModel::setRows(const std::vector<AxisRow>& rows)
{
    if (sameRows(rows, rows_)) return false;
    beginResetModel();
    rows_ = rows;
    // Keeps the indexes of the axes with a speed. With three axes, the first and third having one,
    // timed_ is {0, 2} and the table has five rows: row 3 shows the speed of rows_[0], row 4 that
    // of rows_[2].
    timed_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (!rows_[i].speed.empty()) timed_.push_back(i);
    endResetModel();
    return true;
}

int AxisTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size() + timed_.size());
}

const AxisRow* AxisTableModel::speedRow(int row) const
{
    // For a row above the speed lines this wraps to a huge number; the row test in the return
    // keeps it from being used.
    const auto k = static_cast<std::size_t>(row - firstSpeedRow());
    return row >= firstSpeedRow() && k < timed_.size() ? &rows_[timed_[k]] : nullptr;
}

// Null for a speed line and for -1, the row of a click below the last line. The pointer goes into
// rows_ and holds only until the next setRows() that changes them.
const AxisRow* AxisTableModel::axisRow(int row) const
{
    return row >= 0 && row < firstSpeedRow() ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

int AxisTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

QVariant AxisTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (const AxisRow* t = speedRow(index.row())) {
        // One text across the row: it widens no column.
        if (index.column() != ColAddress) return {};
        // The line is drawn over the whole span, but its text sits in the address column, which is
        // sized to its contents; a real size here would stretch that column.
        if (role == Qt::SizeHintRole) return QSize(0, 0);
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        return u(addressName(static_cast<std::uint8_t>(t->address)) + " " +
                 fill(kAxisSpeeds, t->speed, t->measuredSpeed));
    }
    const AxisRow& r = rows_[static_cast<std::size_t>(index.row())];
    // "ABC,1.0" shows as "ABC", and a model without a comma shows whole. This must come before the
    // general branch below, which gives the full text for the tooltip.
    if (role == Qt::DisplayRole && index.column() == ColModel)
        return u(r.model.substr(0, r.model.find(',')));
    // The reason for doubting a position is worth more than the position repeated, so the note
    // takes the tooltip when there is one.
    if (role == Qt::ToolTipRole && index.column() == ColPosition && !r.trustNote.empty())
        return u(r.trustNote);
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case ColAddress: return u(addressName(static_cast<std::uint8_t>(r.address)));
        // The position before the move until its end is reported.
        case ColPosition: return positionText(r);
        case ColLimits: return u(r.limits);
        case ColMoving: return r.moving ? u(kAxisMoving.str()) : QString();
        case ColStage: return u(r.stage);
        case ColModel: return u(r.model);
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == ColPosition)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Unknown is greyed; restored stands apart from both until confirmed.
    if (role == Qt::ForegroundRole && index.column() == ColPosition && r.trust != PositionTrust::Known)
        return QBrush(r.trust == PositionTrust::Unknown ? QColor(128, 128, 128) : QColor(150, 95, 0));
    // Only while the axis stands still: a moving one falls through to the bold font below.
    if (role == Qt::FontRole && index.column() == ColPosition && r.trust == PositionTrust::Restored &&
        !r.moving) {
        QFont f;
        f.setItalic(true);
        return f;
    }
    // The mark and the position that changes stand out; the names keep their
    // width, so that all five columns still fit.
    if (role == Qt::FontRole && r.moving && (index.column() == ColMoving || index.column() == ColPosition)) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

QVariant AxisTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case ColAddress: return u(kAxisAddress.str());
    case ColPosition: return u(kAxisPosition.str());
    case ColLimits: return u(kAxisLimits.str());
    case ColMoving: return u(kAxisState.str());
    case ColStage: return u(kAxisStage.str());
    case ColModel: return u(kAxisModel.str());
    }
    return {};
}

// Announces changed texts without a reset, so the row spans stay. An empty table has no last row
// to name, hence the test.
void AxisTableModel::retranslate()
{
    emit headerDataChanged(Qt::Horizontal, 0, ColCount - 1);
    if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, ColCount - 1));
}

RunStatusView::RunStatusView(std::function<PanelStatus()> snapshot, AxisActions actions, QWidget* window)
    : QObject(window),
      snapshot_(std::move(snapshot)),
      actions_(std::move(actions)),
      bar_(new QProgressBar(window)),
      time_(new QLabel(window)),
      table_(new QTableView(window)),
      status_(new QStatusBar(window)),
      statusText_(new QLabel(status_))
{
    bar_->setObjectName(QStringLiteral("runProgress"));
    // Qt draws a range of 0 to 0 as an endless busy bar, so the idle range is 0 to 1.
    bar_->setRange(0, 1);
    bar_->setValue(0);
    bar_->setFormat(QStringLiteral("%v / %m"));
    bar_->setTextVisible(false);
    time_->setObjectName(QStringLiteral("runTime"));
    table_->setObjectName(QStringLiteral("positions"));
    table_->setModel(&model_);
    table_->verticalHeader()->hide();
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each column as its contents: a stretched last one would be cut to the
    // room left instead.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // As wide idle as while a run marks a row: the columns stay where they are.
    table_->horizontalHeader()->setSectionResizeMode(ColMoving, QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(18);
    // What does not fit can still be read: nothing is cut at the edge.
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setWordWrap(false);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // popup() returns at once, so the timer goes on refreshing the table while the menu is
        // open.
        if (QMenu* menu = menuFor(table_->indexAt(at).row()))
            menu->popup(table_->viewport()->mapToGlobal(at));
    });
    status_->setObjectName(QStringLiteral("statusLine"));
    status_->setSizeGripEnabled(false);
    statusText_->setObjectName(QStringLiteral("statusText"));
    status_->addWidget(statusText_, 1);
    connect(&poll_, &QTimer::timeout, this, &RunStatusView::refresh);
    poll_.start(kPollMs);
    fitMovingColumn();
}

// The column does not follow its contents, so its width is worked out here and again after a
// change of language. With a bold text of 40 pixels and a style margin of 2, the sum is 40 + 6 + 2
// = 48; a header needing 55 wins.
void RunStatusView::fitMovingColumn()
{
    QFont bold = table_->font();
    bold.setBold(true);
    const int margin = 2 * (table_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table_) + 1);
    const int moving = QFontMetrics(bold).horizontalAdvance(u(kAxisMoving.str())) + margin + 2;
    table_->setColumnWidth(ColMoving, std::max(moving, table_->horizontalHeader()->sectionSizeHint(ColMoving)));
}

// Runs on the timer and directly after an operator's change, so it must stay cheap when nothing is
// new: the table's layout is touched only if setRows() reports a difference.
void RunStatusView::refresh()
{
    const PanelStatus s = snapshot_();
    // The bar counts in int, so a larger total is cut to the greatest int value.
    const int total = static_cast<int>(std::min<std::size_t>(s.progress.total, INT32_MAX));
    if (s.running) {
        // A running program with a total of 0 still gets the range 0 to 1, to keep the bar from
        // turning into a busy one.
        bar_->setRange(0, std::max(total, 1));
        bar_->setValue(static_cast<int>(s.progress.done));
    } else {
        bar_->setRange(0, 1);
        bar_->setValue(0);
    }
    bar_->setEnabled(s.running);
    // Idle, the bar counts nothing: "0 / 1" would name a program that is not there.
    bar_->setTextVisible(s.running);
    time_->setText(u(timeLine(s)));
    if (model_.setRows(s.axes)) {
        // Six columns do not fit the room under the log: the limits take
        // theirs only when there are some, and the stage and model can then be
        // scrolled to.
        const bool limits = std::any_of(s.axes.begin(), s.axes.end(), [](const AxisRow& r) { return !r.limits.empty(); });
        table_->setColumnHidden(ColLimits, !limits);
        // Spans belong to row numbers, not to contents. When an axis is added, the first former
        // speed line becomes an axis row and must show its separate columns again.
        table_->clearSpans();
        for (int row = model_.firstSpeedRow(); row < model_.rowCount(); ++row)
            table_->setSpan(row, ColAddress, 1, ColCount);
    }
    statusText_->setText(u(statusLine(s)));
}

// Builds the menu without showing it; null means the row is no axis. The menu deletes itself when
// closed, so a caller must not keep it.
QMenu* RunStatusView::menuFor(int row)
{
    const AxisRow* r = model_.axisRow(row);
    if (!r) return nullptr;
    auto* menu = new QMenu(table_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The actions take a copy of the address, because a refresh while the menu is open can replace
    // the rows that r points into.
    const int a = r->address;
    menu->addAction(u(kSetLimitsItem.str()), this, [this, a] { editLimits(a); });
    QAction* confirm = menu->addAction(u(kConfirmPositionItem.str()), this, [this, a] { confirmPosition(a); });
    // Only a restored position can be confirmed; a known one needs no confirming and an unknown
    // one offers nothing to confirm.
    confirm->setEnabled(r->trust == PositionTrust::Restored);
    return menu;
}

// Returns while the dialog is still open. The dialog deletes itself on closing, so the pointer is
// good only until then.
LimitsDialog* RunStatusView::editLimits(int address)
{
    const AddressRecord& record = actions_.record(address);
    auto* dialog = new LimitsDialog(
        address, unitOf(record), record.limits,
        [this, address](const TravelLimits& l) {
            // Refused limits give false and leave the table alone; accepted ones are shown before
            // the dialog gets its answer.
            if (!actions_.setLimits(address, l)) return false;
            refresh();
            return true;
        },
        table_->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

bool RunStatusView::confirmPosition(int address)
{
    const bool done = actions_.confirm(address);
    // Done after a refusal too, so the row shows the current state either way.
    refresh();
    return done;
}

// The column is measured after the language has changed, since its width depends on the translated
// text. The refresh comes last and renews the time and status lines, which are not part of the
// model.
void RunStatusView::retranslate()
{
    model_.retranslate();
    fitMovingColumn();
    refresh();
}

}  // namespace kvt
