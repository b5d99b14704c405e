#pragma once
// One address's travel limits, typed by the operator: a blank field sets no
// limit on that side. A refusal is said in the dialog, which keeps what was
// typed.
#include <QDialog>
#include <functional>
#include <string>

#include "stage/axis_position.h"

class QLabel;
class QLineEdit;

namespace kvt {

class LimitsDialog : public QDialog {
    Q_OBJECT
public:
    // `apply` hands the limits to the core: false when it refuses them.
    LimitsDialog(int address, const std::string& unit, const TravelLimits& now,
                 std::function<bool(const TravelLimits&)> apply, QWidget* parent);

    QLineEdit* minEdit() const { return min_; }
    QLineEdit* maxEdit() const { return max_; }
    // Why the last OK was refused; empty before.
    QLabel* problem() const { return problem_; }

    void accept() override;

private:
    std::function<bool(const TravelLimits&)> apply_;
    QLineEdit* min_;
    QLineEdit* max_;
    QLabel* problem_;
};

}  // namespace kvt
