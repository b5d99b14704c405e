#pragma once
// The window's view of the run and the link: progress bar and times beside
// the counters, the positions of every learned address, and the status line.
// Reads a snapshot of the core five times a second; an address's menu sets
// its travel limits and confirms a restored position through the core.
#include <QAbstractTableModel>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

#include "panel/panel_status.h"

class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTableView;
class QWidget;

namespace kvt {

struct AddressRecord;
class LimitsDialog;

// What the positions table's menu reaches in the core.
struct AxisActions {
    std::function<const AddressRecord&(int address)> record;
    std::function<bool(int address, const TravelLimits&)> setLimits;
    std::function<bool(int address)> confirm;
};

class AxisTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // Resets the view only when a row changed: a poll that finds nothing new
    // repaints nothing.
    // Returns true when the rows changed.
    bool setRows(const std::vector<AxisRow>& rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void retranslate();
    // Below the addresses, a row for each address whose moves were timed:
    // one text across the row, "@1 速度 2.13 mm/s，实测 1.07 mm/s".
    int firstSpeedRow() const { return static_cast<int>(rows_.size()); }
    // The address row's, or null for a speed row.
    const AxisRow* axisRow(int row) const;

private:
    const AxisRow* speedRow(int row) const;

    std::vector<AxisRow> rows_;
    std::vector<std::size_t> timed_;  // the rows_ with speeds, in order
};

class RunStatusView : public QObject {
public:
    RunStatusView(std::function<PanelStatus()> snapshot, AxisActions actions, QWidget* window);

    QProgressBar* progressBar() const { return bar_; }
    QLabel* timeLabel() const { return time_; }
    QTableView* positions() const { return table_; }
    QStatusBar* statusBar() const { return status_; }
    // Reads the core now (the poll does it too).
    void refresh();
    // The language changed: headers and texts again.
    void retranslate();
    // The menu on a row of the positions table (null on a speed row), and
    // what its items open.
    QMenu* menuFor(int row);
    LimitsDialog* editLimits(int address);
    bool confirmPosition(int address);

private:
    void fitMovingColumn();

    std::function<PanelStatus()> snapshot_;
    AxisActions actions_;
    QProgressBar* bar_;
    QLabel* time_;
    QTableView* table_;
    QStatusBar* status_;
    QLabel* statusText_;
    AxisTableModel model_;
    QTimer poll_;
};

}  // namespace kvt
