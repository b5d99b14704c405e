/*
 * Presents the core's program as table rows and turns edits of those rows into undoable commands.
 * A new edit starts with sync(), obtains a ProgramEdit, and pushes it on the undo stack; the push
 * itself runs redo(), which comes back through applied() to change the program, rebuild the
 * estimate and reset the views. The stored revision and run mode tell the table's own edits from
 * changes made elsewhere, for which sync() resets the table and empties the undo history.
 * followPositions() and setRunStep() recolour cells without a reset.
 */
#include "app/program_table_model.h"

#include <QBrush>
#include <QColor>
#include <QUndoCommand>
#include <cmath>
#include <cstdio>

#include "panel/panel_status.h"
#include "panel/stage_ctrl.h"
#include "program/program_path.h"

namespace kvt {

namespace {

QString u(const std::string& s)
{
    return QString::fromStdString(s);
}

// "0:01:23.4": steps are often shorter than a second.
QString clockText(std::int64_t us)
{
    // Rounded to the nearest tenth before splitting, so a carry reaches the seconds and minutes:
    // 83,450,000 us gives 835 tenths, shown as "0:01:23.5".
    const std::int64_t tenths = (us + 50000) / 100000;
    char out[40];
    std::snprintf(out, sizeof out, "%lld:%02lld:%02lld.%lld", static_cast<long long>(tenths / 36000),
                  static_cast<long long>(tenths / 600 % 60), static_cast<long long>(tenths / 10 % 60),
                  static_cast<long long>(tenths % 10));
    return QString::fromLatin1(out);
}

// Exact comparison on purpose of detecting change: a difference in one field of one address is
// enough for sync() to reset the table.
bool sameScales(const AxisScales& a, const AxisScales& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].resolution != b[i].resolution || a[i].aperture != b[i].aperture ||
            a[i].unit != b[i].unit || a[i].exactResolution != b[i].exactResolution)
            return false;
    return true;
}

}  // namespace

// One accepted edit: redo applies it, undo takes it back, both through the core.
class ProgramEditCommand : public QUndoCommand {
public:
    // The command owns its edit but holds a plain pointer to the model; that holds up because the
    // stack owning the command is a member of that model.
    ProgramEditCommand(ProgramTableModel* m, ProgramEdit e, const QString& what)
        : QUndoCommand(what), m_(m), e_(std::move(e))
    {
    }
    // QUndoStack::push() calls this too, so the first application of an edit and a later redo take
    // the same path.
    void redo() override { m_->applied(e_, true); }
    void undo() override { m_->applied(e_, false); }

private:
    ProgramTableModel* m_;
    ProgramEdit e_;
};

ProgramTableModel::ProgramTableModel(StageCtrl& core, QObject* parent)
    : QAbstractTableModel(parent), c_(core), table_(tableEditing(core))
{
    // Set while the stack is still empty, as Qt requires; past 200 commands the oldest are
    // dropped.
    stack_.setUndoLimit(200);
    // Taken before the first sync(), which would otherwise see a foreign change and reset the
    // table for nothing.
    revision_ = c_.program.revision();
    mode_ = c_.progState.runMode;
    scales_ = table_.scales();
    refresh();
    followPositions(c_.engine.running());
}

// A valid parent means a cell is asked for children; a flat table has none. The count comes
// straight from the core, so it can differ from what the views last saw until sync() runs.
int ProgramTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(c_.program.count());
}

int ProgramTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool ProgramTableModel::editable() const
{
    return table_.editable();
}

std::optional<std::int64_t> ProgramTableModel::startUs(std::size_t row) const
{
    // The estimate covers whole groups, so the steps of an incomplete last group have no time.
    if (row >= estimate_.count_) return std::nullopt;
    // A synchronized group's steps start together, when the group before ends.
    const std::size_t first = row - row % static_cast<std::size_t>(groupSize(c_.progState.runMode));
    // With groups of three, row 5 belongs to the group starting at row 3 and so starts when row 2
    // ends. With groups of one, this is simply the end of the row before.
    return first == 0 ? 0 : estimate_.stepEndUs(first - 1);
}

std::optional<std::int64_t> ProgramTableModel::endUs(std::size_t row) const
{
    if (row >= estimate_.count_) return std::nullopt;
    return estimate_.stepEndUs(row);
}

QString ProgramTableModel::speedText(int address, int speedIndex) const
{
    const int rate = SpeedTable::rate(speedIndex);
    // Without a known rate or an address in 1 to 15 there is no speed to work out, and the bare
    // index is shown instead.
    if (rate == 0 || address < 1 || address > 15) return QString::number(speedIndex);
    const AxisScale& s = scales_[static_cast<std::size_t>(address)];
    const std::string unit = s.unit.empty() ? std::string() : s.unit + "/s";
    // Pulses per second times the size of a pulse: a rate of 500 at 0.002 mm makes 1 mm/s. An
    // address without a unit gets the number alone.
    return u(trimmedFixed(rate * s.exactResolution, 2) + unit);
}

QVariant ProgramTableModel::data(const QModelIndex& index, int role) const
{
    // The core's program may have become shorter since the last reset, so the row is checked
    // against it and not against the views' count.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= c_.program.count())
        return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    const ProgramStep& s = c_.program.step(row);
    // The mask keeps the index within 0 to 15 whatever address the step carries.
    const AxisScale& scale = scales_[s.address & 0x0F];
    if (role == Qt::BackgroundRole) {
        // A synchronized group runs together: all of it is under way.
        const std::size_t n = static_cast<std::size_t>(groupSize(c_.progState.runMode));
        // Equal quotients mean the same group: with groups of two, rows 4 and 5 both give 2.
        // Tested before the limits, so the run's colour wins over the limit mark.
        if (runStep_ && *runStep_ / n == row / n) return QBrush(QColor(255, 214, 102));
        if (beyondLimits(row)) return QBrush(QColor(255, 200, 200));
        return {};
    }
    if (role == Qt::ToolTipRole && beyondLimits(row)) return u(kStepBeyondLimits.str());
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == AddressColumn || index.column() == DirectionColumn)
            return int(Qt::AlignCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Editors get plain values without units or letters. Columns not listed here go on to the
    // display texts below.
    if (role == Qt::EditRole) {
        switch (index.column()) {
        case AddressColumn: return int(s.address);
        case DirectionColumn: return int(s.direction);
        case SpeedColumn: return int(s.speedIndex);
        case TravelColumn: return u(formatDouble(std::fabs(s.signedTravel)));
        case DelayColumn: return QString::number(s.delayMs);
        default: break;
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
    case StepColumn: return QString::number(row + 1);
    // Hexadecimal, so address 10 reads "@A".
    case AddressColumn: return QStringLiteral("@%1").arg(s.address, 0, 16).toUpper();
    case DirectionColumn:
        if (s.direction <= 1) return QString::fromLatin1(s.direction == 0 ? kDirectionRemote : kDirectionLocal);
        return QString::number(s.direction);
    case SpeedColumn: return speedText(s.address, s.speedIndex);
    case TravelColumn: {
        // The travel is shown as a magnitude, without its sign.
        QString t = u(formatDouble(std::fabs(s.signedTravel)));
        if (!scale.unit.empty()) t += QLatin1Char(' ') + u(scale.unit);
        return t;
    }
    case PulsesColumn: return QString::number(s.pulseValue());
    case DelayColumn: return QString::number(s.delayMs);
    case StartColumn: {
        const auto t = startUs(row);
        return t ? clockText(*t) : QStringLiteral("—");
    }
    default: return {};
    }
}

QVariant ProgramTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return {};
    // The order must match the Column enum, which indexes it. Pointers are kept rather than
    // strings, so the text is fetched anew at each call and can follow a language switch.
    static const Text* const names[] = {&kColumnStep,   &kColumnAddress, &kColumnDirection,
                                        &kColumnSpeed,  &kColumnTravel,  &kColumnPulses,
                                        &kColumnDelay,  &kColumnStart};
    if (section < 0 || section >= ColumnCount) return {};
    return u(names[section]->str());
}

Qt::ItemFlags ProgramTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid() || !editable()) return f;
    switch (index.column()) {
    case AddressColumn:
    case DirectionColumn:
    case SpeedColumn:
    case TravelColumn: return f | Qt::ItemIsEditable;
    case DelayColumn:
        // A synchronized group waits for nothing between its steps.
        return c_.progState.runMode == RunMode::Sequential ? f | Qt::ItemIsEditable : f;
    default: return f;
    }
}

bool ProgramTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid()) return false;
    StepField field;
    switch (index.column()) {
    case AddressColumn: field = StepField::Address; break;
    case DirectionColumn: field = StepField::Direction; break;
    case SpeedColumn: field = StepField::Speed; break;
    case TravelColumn: field = StepField::Travel; break;
    case DelayColumn: field = StepField::Delay; break;
    default: return false;
    }
    // Done before the edit is made, so that it is built on the current steps; if the program
    // changed elsewhere, the old undo history is cleared first.
    sync();
    const std::size_t row = static_cast<std::size_t>(index.row());
    const auto e = table_.editField(row, field, value.toString().toStdString());
    if (!e) return false;
    push(e, u(fill(kUndoEdit, std::to_string(row + 1))));
    return true;
}

// Takes the edit by value so that a caller can move it in. The stack owns the new command and runs
// its redo() at once: applied() has finished, signals included, when this returns.
void ProgramTableModel::push(std::optional<ProgramEdit> e, const QString& what)
{
    if (!e) return;
    stack_.push(new ProgramEditCommand(this, std::move(*e), what));
}

bool ProgramTableModel::insertFromPanel(std::size_t pos)
{
    sync();
    const auto e = table_.insertFromPanel(pos);
    if (!e) return false;
    // The undo text counts steps over all splices: two splices of 1 and 2 steps read as 3.
    std::size_t n = 0;
    for (const Splice& s : e->splices) n += s.inserted.size();
    push(e, u(fill(kUndoInsert, std::to_string(n))));
    return true;
}

bool ProgramTableModel::insertMark(std::size_t pos, const std::string& name)
{
    sync();
    const auto e = c_.marks.insertion(pos, name);
    if (!e) return false;
    // Counts the first splice alone, so it relies on an accepted insertion having at least one.
    push(e, u(fill(kUndoInsert, std::to_string(e->splices.front().inserted.size()))));
    return true;
}

bool ProgramTableModel::removeSteps(const std::vector<std::size_t>& rows)
{
    sync();
    const auto e = table_.remove(rows);
    if (!e) return false;
    std::size_t n = 0;
    for (const Splice& s : e->splices) n += s.removed.size();
    push(e, u(fill(kUndoDelete, std::to_string(n))));
    return true;
}

bool ProgramTableModel::moveSteps(const std::vector<std::size_t>& rows, bool up)
{
    sync();
    const auto e = table_.move(rows, up);
    if (!e) return false;
    push(e, u(fill(kUndoMove, std::to_string(e->selectCount))));
    return true;
}

bool ProgramTableModel::pushMade(const std::function<std::optional<ProgramEdit>()>& make)
{
    // Before make(), so that the edit is computed from the same program the table shows.
    sync();
    auto e = make();
    if (!e) return false;
    // Counted before the edit is moved away below, which leaves its splices empty.
    std::size_t n = 0;
    for (const Splice& s : e->splices) n += s.inserted.size();
    const QString what = u(fill(kUndoInsert, std::to_string(n)));
    // A pattern's hundred thousand steps are moved into the stack, not copied.
    push(std::move(e), what);
    return true;
}

bool ProgramTableModel::undo()
{
    // If the program changed elsewhere this clears the stack, and canUndo() then refuses, so an
    // old edit is not taken back from steps it no longer fits.
    sync();
    if (!editable() || !stack_.canUndo()) return false;
    stack_.undo();
    return true;
}

bool ProgramTableModel::redo()
{
    sync();
    if (!editable() || !stack_.canRedo()) return false;
    stack_.redo();
    return true;
}

// Reached from a command's redo() and undo(). When the core refuses, the table and its signals
// stay untouched.
void ProgramTableModel::applied(const ProgramEdit& e, bool forward)
{
    if (!table_.apply(e, forward)) return;
    beginResetModel();
    // Adopts the revision this edit produced; otherwise the next sync() would take it for a
    // foreign change and clear the undo history.
    revision_ = c_.program.revision();
    refresh();
    endResetModel();
    emit programChanged();
    if (forward)
        emit selectRows(static_cast<int>(e.selectFirst), static_cast<int>(e.selectCount));
    else if (!e.splices.empty()) {
        // Back where the edit was, with the rows it had taken or changed.
        const Splice& s = e.splices.back();
        // Undoing an insertion gives a count of 0, which the program window turns into selecting
        // one row at that place.
        emit selectRows(static_cast<int>(s.pos), static_cast<int>(s.removed.size()));
    }
}

void ProgramTableModel::refresh()
{
    scales_ = table_.scales();
    const RunMode mode = c_.progState.runMode;
    // Seven steps in groups of two leave 6 to estimate, and the seventh shows a dash as its start.
    // The steps are copied just in that case; a program of whole groups is passed as it is.
    const std::size_t whole = wholeGroupSteps(c_.program.count(), mode);
    if (whole == c_.program.count())
        estimate_ = estimateRun(c_.program.steps(), mode, 1, c_.records.timeFactors());
    else
        estimate_ = estimateRun(std::vector<ProgramStep>(c_.program.steps().begin(),
                                                         c_.program.steps().begin() +
                                                             static_cast<std::ptrdiff_t>(whole)),
                                mode, 1, c_.records.timeFactors());
}

void ProgramTableModel::sync()
{
    // A changed run mode counts as changed steps, since it regroups them.
    const bool stepsChanged =
        c_.program.revision() != revision_ || c_.progState.runMode != mode_;
    const bool scalesChanged = !sameScales(scales_, table_.scales());
    if (!stepsChanged && !scalesChanged) return;
    // New scales alone keep the history: the steps are the same and only their display differs.
    if (stepsChanged) stack_.clear();
    beginResetModel();
    revision_ = c_.program.revision();
    mode_ = c_.progState.runMode;
    refresh();
    // A highlight past the new end would point at no row.
    if (runStep_ && *runStep_ >= c_.program.count()) runStep_.reset();
    endResetModel();
    emit programChanged();
}

void ProgramTableModel::followPositions(bool running)
{
    // During a run the marks and starts stay as they were before it, although the positions move.
    if (running) return;
    PlotStarts starts;
    for (int a = 1; a <= AddressRecords::kAddresses; ++a) {
        const AddressRecord& r = c_.records.ofAddress(a);
        // An address whose position is not known gets no start filled in.
        if (r.trust != PositionTrust::Unknown) starts[a] = {r.position, r.limits};
    }
    MarksFrom from{c_.program.revision(), starts, c_.view.text(CyclesEdit)};
    // The default revision in marksFrom_ is the largest value, so the first call goes on to
    // compute the marks.
    if (from == marksFrom_ && starts == starts_) return;
    marksFrom_ = std::move(from);
    std::vector<bool> beyond = programBeyondLimits(c_);
    // Repaints cells only when a mark changed. An empty table is left out, as it has no last row
    // to build an index from.
    if (beyond != beyond_) {
        beyond_ = std::move(beyond);
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1),
                             {Qt::BackgroundRole, Qt::ToolTipRole});
    }
    if (starts != starts_) {
        starts_ = std::move(starts);
        emit programChanged();
    }
}

void ProgramTableModel::setRunStep(std::optional<std::size_t> row)
{
    if (row == runStep_) return;
    const auto old = runStep_;
    // Stored before the signals, because a view may answer them by asking data() for the new
    // colour.
    runStep_ = row;
    const std::size_t n = static_cast<std::size_t>(groupSize(c_.progState.runMode));
    const std::size_t count = c_.program.count();
    // The old group loses its colour and the new one gains it; an empty value or a row past the
    // end is passed over.
    for (const auto& r : {old, row})
        if (r && *r < count) {
            const std::size_t first = *r - *r % n;
            // The last group may be cut short: with groups of two and 7 steps, row 6 gives first 6
            // and last min(8, 7) - 1 = 6.
            const std::size_t last = std::min(first + n, count) - 1;
            emit dataChanged(index(static_cast<int>(first), 0),
                             index(static_cast<int>(last), ColumnCount - 1), {Qt::BackgroundRole});
        }
}

}  // namespace kvt
