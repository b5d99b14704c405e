#pragma once
// The scan pattern dialog of the program window: the shape, each axis's
// address, start, step and count, the fast axis, the dwell and the passes,
// with the number of points as it is typed. The core makes the steps and
// checks them; the dialog only reads its fields.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "program/scan_pattern.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace kvt {

class ProgramTableModel;
class StageCtrl;

// What the dialog shows, kept from one opening to the next.
struct PatternFields {
    int shape = 2;  // line, raster, serpentine
    int address[2] = {1, 2};
    QString start[2] = {QStringLiteral("0"), QStringLiteral("0")};
    QString step[2] = {QStringLiteral("1"), QStringLiteral("1")};
    QString count[2] = {QStringLiteral("10"), QStringLiteral("10")};
    int fast = 0;  // x, y
    QString dwell = QStringLiteral("0");
    QString passes = QStringLiteral("1");
    bool replace = false;
};

class PatternDialog : public QDialog {
    Q_OBJECT
public:
    // `write` hands the pattern to the core: false when it refused it (its
    // message was shown) or the operator did not confirm.
    PatternDialog(PatternFields& fields, std::function<std::string(int address)> unitOf,
                  std::function<bool(const PatternSpec&, bool replace)> write, QWidget* parent);

    QComboBox* shape() const { return shape_; }
    QSpinBox* address(int axis) const { return address_[axis]; }
    QLineEdit* start(int axis) const { return start_[axis]; }
    QLineEdit* step(int axis) const { return step_[axis]; }
    QLineEdit* count(int axis) const { return count_[axis]; }
    QComboBox* fast() const { return fast_; }
    QLineEdit* dwell() const { return dwell_; }
    QLineEdit* passes() const { return passes_; }
    QRadioButton* replace() const { return replace_; }
    QLabel* points() const { return points_; }
    QLabel* problem() const { return problem_; }

    void accept() override;

private:
    // The pattern as typed; none, with the field's message shown, when a field does not read.
    std::optional<PatternSpec> read();
    void follow();
    void keep();

    PatternFields& fields_;
    std::function<std::string(int)> unitOf_;
    std::function<bool(const PatternSpec&, bool)> write_;
    QComboBox* shape_;
    QSpinBox* address_[2];
    QLineEdit* start_[2];
    QLineEdit* step_[2];
    QLineEdit* count_[2];
    QLabel* unit_[2];
    QComboBox* fast_;
    QLineEdit* dwell_;
    QLineEdit* passes_;
    QRadioButton* append_;
    QRadioButton* replace_;
    QLabel* points_;
    QLabel* problem_;
};

// The program window's button that opens the dialog over `model`; the
// dialog it opened last, for the tests.
QPushButton* patternButton(StageCtrl& core, ProgramTableModel& model, QWidget* window);
PatternDialog* openPatternDialog(StageCtrl& core, ProgramTableModel& model, QWidget* window);

}  // namespace kvt
