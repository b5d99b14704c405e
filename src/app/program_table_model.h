#pragma once
// The program as a table: one row per step of the core's program, in real
// units at each address's resolution. Edits go through the core's checks and
// onto an undo stack; the model follows every other change of the program
// (add, delete, load, a run) when it is synchronised.
#include <QAbstractTableModel>
#include <QUndoStack>
#include <functional>
#include <optional>
#include <vector>

#include "plot/program_plot.h"
#include "program/run_estimate.h"
#include "panel/table_editing.h"

namespace kvt {

class StageCtrl;

class ProgramTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { StepColumn, AddressColumn, DirectionColumn, SpeedColumn, TravelColumn,
                  PulsesColumn, DelayColumn, StartColumn, ColumnCount };

    explicit ProgramTableModel(StageCtrl& core, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The typed or picked value goes to the core's check; a refused value
    // shows the core's message and changes nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    QUndoStack* undoStack() { return &stack_; }
    // The buttons: each pushes one undoable edit when the core accepts it.
    bool insertFromPanel(std::size_t pos);
    // A "go to" the named position before row `pos`.
    bool insertMark(std::size_t pos, const std::string& name);
    bool removeSteps(const std::vector<std::size_t>& rows);
    bool moveSteps(const std::vector<std::size_t>& rows, bool up);
    bool undo();
    bool redo();
    // An edit another feature makes of the program as the table shows it
    // (a scan pattern), pushed like the buttons' edits.
    bool pushMade(const std::function<std::optional<ProgramEdit>()>& make);

    // Follows the program and the addresses' resolutions; a change made
    // elsewhere (add, delete, load, mode, a run's end) resets the table and
    // forgets the undo history, which no longer fits the steps.
    void sync();
    // The step under way during a run is highlighted; none after the run.
    void setRunStep(std::optional<std::size_t> row);
    std::optional<std::size_t> runStep() const { return runStep_; }
    // Follows the positions, their limits and the cycles typed: the steps that
    // would end beyond a limit are marked, and the plot draws from where each
    // address stands. A run keeps what it started from.
    void followPositions(bool running);
    const PlotStarts& plotStarts() const { return starts_; }
    bool beyondLimits(std::size_t row) const { return row < beyond_.size() && beyond_[row]; }
    bool editable() const;

    // The estimate of one pass through the steps that make whole groups.
    const RunEstimate& estimate() const { return estimate_; }
    const AxisScales& scales() const { return scales_; }
    // When the step's turn comes: the end of the step before it (its move and
    // its delay waited), or for a synchronized group the end of the group
    // before it; the run's start for the first. None for steps that a
    // synchronized run would not take (an incomplete last group).
    std::optional<std::int64_t> startUs(std::size_t row) const;
    std::optional<std::int64_t> endUs(std::size_t row) const;

    // The speed list of an address: index 1..19 with its speed.
    QString speedText(int address, int speedIndex) const;

signals:
    // The steps, their scales or where they start changed: the plot draws
    // them again.
    void programChanged();
    // After an edit: the rows it leaves selected.
    void selectRows(int first, int count);

private:
    friend class ProgramEditCommand;
    void push(std::optional<ProgramEdit> e, const QString& what);
    void applied(const ProgramEdit& e, bool forward);
    void refresh();

    StageCtrl& c_;
    TableEditing table_;
    QUndoStack stack_;
    std::uint64_t revision_ = 0;
    RunMode mode_ = RunMode::Sequential;
    AxisScales scales_{};
    RunEstimate estimate_;
    std::optional<std::size_t> runStep_;
    PlotStarts starts_;
    std::vector<bool> beyond_;
    // What the marks were taken from: a long program is not followed again
    // on every poll while none of it changed.
    struct MarksFrom {
        std::uint64_t revision = ~std::uint64_t{0};
        PlotStarts starts;
        std::string cycles;
        bool operator==(const MarksFrom&) const = default;
    } marksFrom_;
};

}  // namespace kvt
