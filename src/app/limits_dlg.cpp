/*
 * Asks for the lower and upper travel limit of one address and hands them over on OK. The
 * constructor fills the two fields from the current limits; accept() reads them back with
 * readLimit(), calls apply_ and closes the dialog only when that returns true. Otherwise the
 * reason appears in the problem line and the dialog stays open.
 */
#include "app/limits_dlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "base/numbers.h"
#include "base/texts.h"
#include "link/frame.h"

namespace kvt {

namespace {

QString u(const std::string& s)
{
    return QString::fromStdString(s);
}

// Blank: no limit. False when the text is not a finite number.
bool readLimit(const QLineEdit* e, std::optional<double>& out)
{
    const std::string typed = e->text().trimmed().toStdString();
    // Cleared first, so a blank field and a refused one both leave no value behind; the return
    // value tells them apart.
    out.reset();
    if (typed.empty()) return true;
    double v = 0;
    // Infinity and NaN are refused here even if scanDouble() reads them.
    if (!scanDouble(typed, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

LimitsDialog::LimitsDialog(int address, const std::string& unit, const TravelLimits& now,
                           std::function<bool(const TravelLimits&)> apply, QWidget* parent)
    : QDialog(parent), apply_(std::move(apply)), min_(new QLineEdit), max_(new QLineEdit),
      problem_(new QLabel)
{
    setWindowTitle(u(fill(kLimitsDialogTitle, addressName(static_cast<std::uint8_t>(address)))));
    auto* grid = new QGridLayout(this);
    const QString unitText = unit.empty() ? u(kLimitsNoUnit.str()) : u(unit);
    int row = 0;
    // The fields take rows 0 and 1; the note, the problem line and the buttons follow in rows 2, 3
    // and 4.
    for (auto [label, edit, value] : {std::tuple{&kLimitMinLabel, min_, now.min},
                                      std::tuple{&kLimitMaxLabel, max_, now.max}}) {
        // A missing limit shows as a blank field, which reads back as no limit.
        edit->setText(value ? u(formatDouble(*value)) : QString());
        grid->addWidget(new QLabel(u(label->str())), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(unitText), row, 2);
        ++row;
    }
    grid->addWidget(new QLabel(u(kLimitsBlankNote.str())), row++, 0, 1, 3);
    problem_->setObjectName(QStringLiteral("limitsProblem"));
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    problem_->setWordWrap(true);
    problem_->hide();
    grid->addWidget(problem_, row++, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // accept() is virtual, so this connection reaches the override below and its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, row, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    min_->setFocus();
}

void LimitsDialog::accept()
{
    TravelLimits l;
    std::string why;
    // The first bad field wins: with "abc" as minimum and "x" as maximum, only the minimum is
    // reported and selected, and the second field is not read.
    for (auto [edit, out, name] : {std::tuple{min_, &l.min, &kLimitMinName},
                                   std::tuple{max_, &l.max, &kLimitMaxName}})
        if (why.empty() && !readLimit(edit, *out)) {
            why = fill(kLimitNotNumber, name->str(), edit->text().trimmed().toStdString());
            edit->setFocus();
            edit->selectAll();
        }
    // apply_ runs only when both fields were read, so it is not called with half of the input.
    if (why.empty() && !apply_(l)) why = kLimitsNoRange.str();
    if (why.empty()) {
        QDialog::accept();
        return;
    }
    problem_->setText(u(why));
    problem_->show();
}

}  // namespace kvt
