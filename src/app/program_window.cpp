#include "app/program_window.h"

#include <QAction>
#include <QBoxLayout>
#include <QChartView>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

#include "app/box_title.h"
#include "app/edit_keys.h"
#include "qtio/language.h"
#include "app/pattern_dlg.h"
#include "app/program_table_model.h"
#include "app/step_delegate.h"
#include "app/ui_texts.h"
#include "panel/panel_status.h"
#include "panel/stage_ctrl.h"

namespace kvt {

namespace {

QString u(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

ProgramWindow::ProgramWindow(StageCtrl& core, QWidget* parent)
    : QWidget(parent, Qt::Window), c_(core), model_(new ProgramTableModel(core, this))
{
    setSourcedTitle(this, kTableWindowTitle.source);
    resize(1180, 620);

    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addWidget(split_);

    // ---- The table and its buttons.
    auto* left = tablePart_ = new QWidget;
    auto* leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    buttons_ = new QGridLayout;
    buttons_->setSpacing(3);
    auto action = [&](const Text& t, const QList<QKeySequence>& keys, void (ProgramWindow::*slot)()) {
        auto* a = new QAction(u(t.str()), this);
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        if (slot) connect(a, &QAction::triggered, this, slot);
        addAction(a);
        auto* b = sourced(new QPushButton, t.source);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        keyed_.append({b, a, t.source});
        return a;
    };
    editActions_ = {action(kInsertBefore, {QKeySequence(Qt::SHIFT | Qt::Key_Insert)}, &ProgramWindow::insertBefore),
                    action(kInsertAfter, {QKeySequence(Qt::Key_Insert)}, &ProgramWindow::insertAfter),
                    action(kDeleteRows, {QKeySequence(Qt::Key_Delete)}, &ProgramWindow::deleteSelected),
                    action(kMoveUp, {QKeySequence(Qt::ALT | Qt::Key_Up)}, &ProgramWindow::moveUp),
                    action(kMoveDown, {QKeySequence(Qt::ALT | Qt::Key_Down)}, &ProgramWindow::moveDown)};
    undo_ = action(kUndo, undoKeys(), nullptr);
    redo_ = action(kRedo, redoKeys(), nullptr);
    bindRedoKeysInTextFields();
    showKeysInTips();
    connect(undo_, &QAction::triggered, this, [this] { model_->undo(); });
    connect(redo_, &QAction::triggered, this, [this] { model_->redo(); });
    layButtons(true);
    leftBox->addLayout(buttons_);

    table_ = new QTableView;
    table_->setModel(model_);
    table_->setItemDelegate(new StepDelegate(model_, table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->verticalHeader()->hide();
    // Fixed widths and heights: nothing is measured over ten thousand rows.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(22);
    fitColumns();
    table_->horizontalHeader()->setStretchLastSection(true);
    leftBox->addWidget(table_);
    split_->addWidget(left);

    // ---- The plot.
    auto* right = plotPart_ = new QWidget;
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    chartView_ = new QChartView(plot_.release());
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumSize(320, 240);
    chartView_->installEventFilter(this);
    rightBox->addWidget(chartView_);
    auto* saveLine = new QHBoxLayout;
    auto* save = sourced(new QPushButton, kSavePlot.source);
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &ProgramWindow::askSavePlot);
    saveLine->addWidget(patternButton(c_, *model_, this));
    saveLine->addStretch();
    saveLine->addWidget(save);
    rightBox->addLayout(saveLine);
    split_->addWidget(right);
    split_->setStretchFactor(0, 1);
    split_->setStretchFactor(1, 1);
    split_->setSizes({tableWidth(), width() - tableWidth()});
    fitMinimum();

    redraw_.setSingleShot(true);
    redraw_.setInterval(0);
    connect(&redraw_, &QTimer::timeout, this, &ProgramWindow::redrawPlot);
    connect(model_, &ProgramTableModel::programChanged, &redraw_, qOverload<>(&QTimer::start));
    connect(model_, &ProgramTableModel::selectRows, this, &ProgramWindow::selectRows);
    connect(model_->undoStack(), &QUndoStack::indexChanged, this, &ProgramWindow::updateEnabled);
    connect(&poll_, &QTimer::timeout, this, &ProgramWindow::poll);
    poll_.start(100);
    redrawPlot();
    poll();
}

ProgramWindow::~ProgramWindow()
{
    // The model's undo stack says it was emptied as it goes, after this window.
    disconnect(model_->undoStack(), nullptr, this, nullptr);
    disconnect(model_, nullptr, this, nullptr);
}

void ProgramWindow::poll()
{
    model_->sync();
    const PanelStatus s = panelStatus(c_);
    model_->followPositions(s.running);
    const bool wasRunning = running_;
    running_ = s.running;
    std::optional<std::size_t> step;
    if (s.running && !c_.program.empty()) step = s.runStep;
    if (step != markedStep_) {
        markedStep_ = step;
        stepClock_.start();
        if (step && isVisible()) table_->scrollTo(model_->index(static_cast<int>(*step), 0));
    }
    model_->setRunStep(step);
    // The current point: the step under way, as far into it as the time
    // since it began says, never past its estimated end.
    std::optional<double> at;
    if (step) {
        const auto start = model_->startUs(*step);
        const auto end = model_->endUs(*step);
        if (start && end)
            at = static_cast<double>(
                     std::min<std::int64_t>(*start + stepClock_.elapsed() * 1000, std::max(*start, *end))) / 1e6;
    }
    plot_.markAt(at);
    if (wasRunning != running_) updateEnabled();
}

void ProgramWindow::fitColumns()
{
    // Wide enough for the usual contents and for the header, whichever is wider.
    const int contents[] = {48, 46, 70, 96, 96, 86, 70, 86};
    for (int i = 0; i < ProgramTableModel::ColumnCount; ++i) {
        auto& w = columnWidths_[static_cast<std::size_t>(i)];
        w = std::max(contents[i], table_->horizontalHeader()->sectionSizeHint(i));
        table_->setColumnWidth(i, w);
    }
}

int ProgramWindow::tableWidth() const
{
    // The columns, the frame and room for the scroll bar.
    int w = 2 * table_->frameWidth() + table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int c : columnWidths_) w += c;
    return w;
}

int ProgramWindow::sideBySideWidth() const
{
    const QMargins m = layout()->contentsMargins();
    return m.left() + m.right() + tableWidth() + split_->handleWidth() + chartView_->minimumWidth();
}

QList<QSize> ProgramWindow::wantedSizes() const
{
    const QMargins m = layout()->contentsMargins();
    return {QSize(std::max(1180, sideBySideWidth()), 620), QSize(tableWidth() + m.left() + m.right(), 900)};
}

void ProgramWindow::resizeEvent(QResizeEvent* e)
{
    arrange();
    QWidget::resizeEvent(e);
}

void ProgramWindow::arrange(bool again)
{
    // Side by side when the whole table and a readable plot fit across, else
    // the plot under the table, as beside a panel on a narrow screen.
    const Qt::Orientation o = width() >= sideBySideWidth() ? Qt::Horizontal : Qt::Vertical;
    if (o == split_->orientation() && !again) return;
    split_->setOrientation(o);
    layButtons(o == Qt::Horizontal);
    const QMargins m = layout()->contentsMargins();
    if (o == Qt::Horizontal)
        split_->setSizes({tableWidth(), width() - m.left() - m.right() - tableWidth()});
    else
        split_->setSizes({(height() - m.top() - m.bottom()) * 2 / 5, (height() - m.top() - m.bottom()) * 3 / 5});
}

void ProgramWindow::layButtons(bool oneRow)
{
    // Edits, a gap, undo and redo in one row; narrow, the edits that add or
    // remove over those that move and undo.
    for (const Keyed& k : keyed_) buttons_->removeWidget(k.button);
    for (int c = 0; c < buttons_->columnCount(); ++c) {
        buttons_->setColumnStretch(c, 0);
        buttons_->setColumnMinimumWidth(c, 0);
    }
    for (int i = 0; i < keyed_.size(); ++i) {
        const int row = oneRow || i < 3 ? 0 : 1;
        const int col = oneRow ? (i < 5 ? i : i + 1) : (i < 3 ? i : i - 3);
        buttons_->addWidget(keyed_[i].button, row, col);
    }
    if (oneRow) buttons_->setColumnMinimumWidth(5, 2);
    buttons_->setColumnStretch(oneRow ? 8 : 4, 1);
    tablePart_->layout()->invalidate();
}

void ProgramWindow::fitMinimum()
{
    // As small as the plot under the table allows, so that a window side by
    // side can still be narrowed into that; measured in that arrangement.
    const QMargins m = layout()->contentsMargins();
    const bool oneRow = split_->orientation() == Qt::Horizontal;
    if (oneRow) layButtons(false);
    const QSize a = tablePart_->minimumSizeHint();
    if (oneRow) layButtons(true);
    const QSize b = plotPart_->minimumSizeHint();
    setMinimumSize(std::max(a.width(), b.width()) + m.left() + m.right(),
                   a.height() + b.height() + split_->handleWidth() + m.top() + m.bottom());
}

bool ProgramWindow::eventFilter(QObject* o, QEvent* e)
{
    // A narrower plot breaks its title into more lines.
    if (o == chartView_ && e->type() == QEvent::Resize) plot_.fitTitle(chartView_->width());
    return QWidget::eventFilter(o, e);
}

void ProgramWindow::changeEvent(QEvent* e)
{
    // The buttons follow the main window's language switch by themselves; the
    // headers, the buttons' tips and the plot's texts are drawn again.
    if (e->type() == QEvent::LanguageChange) {
        emit model_->headerDataChanged(Qt::Horizontal, 0, ProgramTableModel::ColumnCount - 1);
        fitColumns();
        showKeysInTips();
        redrawPlot();
        // Once the buttons read in the new language.
        QTimer::singleShot(0, this, [this] {
            fitMinimum();
            arrange(true);
        });
    }
    QWidget::changeEvent(e);
}

void ProgramWindow::showKeysInTips()
{
    for (const Keyed& k : keyed_) k.button->setToolTip(withKeys(ui(k.source), k.action->shortcuts()));
}

void ProgramWindow::redrawPlot()
{
    // Never more points than the plot has pixels across (a screen's width at most).
    plot_.show(programPath(c_.program.steps(), model_->estimate(), model_->scales()),
               std::max(chartView_->width(), chartView_->minimumWidth()), model_->plotStarts());
}

std::vector<std::size_t> ProgramWindow::selectedRows() const
{
    std::vector<std::size_t> rows;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(i.row()));
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ProgramWindow::selectRows(int first, int count)
{
    QItemSelectionModel* sel = table_->selectionModel();
    sel->clearSelection();
    const int rows = model_->rowCount();
    if (rows == 0) return;
    first = std::clamp(first, 0, rows - 1);
    // Every paint of the column headers asks each selected row whether it can
    // be selected: a pattern of a hundred thousand rows would hold each paint
    // for milliseconds. Past kMaxSelectedRows only its first row is selected.
    if (count > kMaxSelectedRows) count = 1;
    const int last = std::clamp(first + std::max(count, 1) - 1, first, rows - 1);
    sel->select(QItemSelection(model_->index(first, 0),
                               model_->index(last, ProgramTableModel::ColumnCount - 1)),
                QItemSelectionModel::Select);
    sel->setCurrentIndex(model_->index(first, 0), QItemSelectionModel::NoUpdate);
    table_->scrollTo(model_->index(first, 0));
}

void ProgramWindow::insertBefore()
{
    const auto rows = selectedRows();
    model_->insertFromPanel(rows.empty() ? c_.program.count() : rows.front());
}

void ProgramWindow::insertAfter()
{
    const auto rows = selectedRows();
    model_->insertFromPanel(rows.empty() ? c_.program.count() : rows.back() + 1);
}

void ProgramWindow::deleteSelected()
{
    model_->removeSteps(selectedRows());
}

void ProgramWindow::moveUp()
{
    model_->moveSteps(selectedRows(), true);
}

void ProgramWindow::moveDown()
{
    model_->moveSteps(selectedRows(), false);
}

void ProgramWindow::updateEnabled()
{
    const bool editable = !running_;
    for (QAction* a : editActions_) a->setEnabled(editable);
    undo_->setEnabled(editable && model_->undoStack()->canUndo());
    redo_->setEnabled(editable && model_->undoStack()->canRedo());
}

bool ProgramWindow::savePlot(const QString& path, QString* error)
{
    if (redraw_.isActive()) {
        redraw_.stop();
        redrawPlot();
    }
    // A chart of its own for the file: the one on screen keeps its size.
    ProgramPlot copy;
    QSize size = chartView_->isVisible() ? chartView_->size() : QSize(1200, 700);
    copy.show(plot_.path(), size.width(), plot_.starts());
    return saveChart(copy.chart(), path, size, error);
}

void ProgramWindow::askSavePlot()
{
    QString path = QFileDialog::getSaveFileName(this, u(kSavePlot.str()), QString(),
                                                u(kPlotImageFilter.str()));
    if (path.isEmpty()) return;
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) &&
        !path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        path += QLatin1String(".png");
    QString why;
    if (savePlot(path, &why)) return;
    QMessageBox box(QMessageBox::Warning, windowTitle(), u(fill(kPlotSaveFailed, path.toStdString())),
                    QMessageBox::Ok, this);
    keepTitleWhole(box);
    box.exec();
}

}  // namespace kvt
