#pragma once
// The program table and the path plot in a window of their own beside the
// fixed-size main window: side by side when the whole table and a readable
// plot fit across, else the plot under the table; both stay in view while the
// operator edits.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <optional>

#include "plot/program_plot.h"

class QAction;
class QChartView;
class QPushButton;
class QGridLayout;
class QSplitter;
class QTableView;

namespace kvt {

class ProgramTableModel;
class StageCtrl;

class ProgramWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgramWindow(StageCtrl& core, QWidget* parent = nullptr);
    ~ProgramWindow() override;

    // An edit that leaves more rows than this leaves only its first selected.
    static constexpr int kMaxSelectedRows = 10000;

    ProgramTableModel* model() const { return model_; }
    // The sizes to open at: table and plot side by side, then the plot under
    // the table.
    QList<QSize> wantedSizes() const;
    QTableView* table() const { return table_; }
    ProgramPlot& plot() { return plot_; }
    QChartView* chartView() const { return chartView_; }

    // Follows the program and the run now (the timer does it every 100 ms).
    void poll();
    // The selected rows, ascending.
    std::vector<std::size_t> selectedRows() const;
    // The plot as a file, at the size it shows (or 1200x700 when hidden).
    bool savePlot(const QString& path, QString* error);

    // The buttons' operations (the tests press them too).
    void insertBefore();
    void insertAfter();
    void deleteSelected();
    void moveUp();
    void moveDown();

protected:
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void redrawPlot();
    void selectRows(int first, int count);
    void updateEnabled();
    void askSavePlot();
    void showKeysInTips();
    void fitColumns();
    int tableWidth() const;
    int sideBySideWidth() const;
    // Again: the table's share anew, its columns having changed.
    void arrange(bool again = false);
    void fitMinimum();
    void layButtons(bool oneRow);

    StageCtrl& c_;
    ProgramTableModel* model_;
    QTableView* table_;
    std::array<int, 8> columnWidths_{};
    QSplitter* split_;
    QGridLayout* buttons_;
    QWidget* tablePart_;
    QWidget* plotPart_;
    ProgramPlot plot_;
    QChartView* chartView_;
    QTimer poll_;
    // Draws the plot once after a burst of changes, in a turn of its own: the
    // table answers first.
    QTimer redraw_;
    QList<QAction*> editActions_;
    QAction* undo_;
    QAction* redo_;
    struct Keyed {
        QPushButton* button;
        QAction* action;
        const char* source;  // the button's text
    };
    QList<Keyed> keyed_;
    std::optional<std::size_t> markedStep_;
    QElapsedTimer stepClock_;
    bool running_ = false;
};

}  // namespace kvt
