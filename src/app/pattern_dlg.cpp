/*
 * Asks for a one- or two-axis scan pattern and turns it into an edit of the program table. The
 * dialog starts from PatternFields, follow() keeps units and point count current while the user
 * types, and accept() stores the fields, parses them with read() and hands the result to the write
 * callback. That callback, made in openPatternDialog(), builds the edit at once and puts it into
 * the table in a later turn of the event loop.
 */
#include "app/pattern_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/program_table_model.h"
#include "app/ui_texts.h"
#include "base/numbers.h"
#include "base/pattern_texts.h"
#include "panel/pattern_editing.h"
#include "panel/stage_ctrl.h"

namespace kvt {

namespace {

QString u(const std::string& s)
{
    return QString::fromStdString(s);
}

QString t(int id)
{
    return u(text(id));
}

}  // namespace

// `fields` is held by reference and written back by keep(), so it must outlive the dialog. `write`
// returns false to keep the dialog open.
PatternDialog::PatternDialog(PatternFields& fields, std::function<std::string(int)> unitOf,
                             std::function<bool(const PatternSpec&, bool)> write, QWidget* parent)
    : QDialog(parent), fields_(fields), unitOf_(std::move(unitOf)), write_(std::move(write)),
      shape_(new QComboBox), fast_(new QComboBox), dwell_(new QLineEdit(fields.dwell)),
      passes_(new QLineEdit(fields.passes)), append_(new QRadioButton(t(TxtPatternAppend))),
      replace_(new QRadioButton(t(TxtPatternReplace))), points_(new QLabel), problem_(new QLabel)
{
    setWindowTitle(t(TxtPatternTitle));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The order matters: read() casts the index straight to PatternShape, and follow() takes index
    // 0 as the line, the one shape with a single axis.
    shape_->addItems({t(TxtPatternLine), t(TxtPatternRaster), t(TxtPatternSerpentine)});
    shape_->setCurrentIndex(fields.shape);
    grid->addWidget(new QLabel(t(TxtPatternShape)), row, 0);
    grid->addWidget(shape_, row++, 1, 1, 2);
    int col = 1;
    for (int id : {TxtPatternAddress, TxtPatternStart, TxtPatternStep, TxtPatternCount})
        grid->addWidget(new QLabel(t(id)), row, col++);
    ++row;
    for (int a = 0; a < 2; ++a) {
        address_[a] = new QSpinBox;
        // The range comes before the value because setValue() clamps to the range in force: a
        // stored 0 would show as 1.
        address_[a]->setRange(1, 15);
        address_[a]->setPrefix(QStringLiteral("@"));
        address_[a]->setValue(fields.address[a]);
        start_[a] = new QLineEdit(fields.start[a]);
        step_[a] = new QLineEdit(fields.step[a]);
        count_[a] = new QLineEdit(fields.count[a]);
        unit_[a] = new QLabel;
        grid->addWidget(new QLabel(a == 0 ? QStringLiteral("X") : QStringLiteral("Y")), row, 0);
        col = 1;
        for (QWidget* w : std::initializer_list<QWidget*>{address_[a], start_[a], step_[a], count_[a], unit_[a]})
            grid->addWidget(w, row, col++);
        ++row;
    }
    fast_->addItems({QStringLiteral("X"), QStringLiteral("Y")});
    fast_->setCurrentIndex(fields.fast);
    grid->addWidget(new QLabel(t(TxtPatternFastAxis)), row, 0);
    grid->addWidget(fast_, row++, 1);
    grid->addWidget(new QLabel(t(TxtPatternDwell)), row, 0);
    grid->addWidget(dwell_, row++, 1);
    grid->addWidget(new QLabel(t(TxtPatternPasses)), row, 0);
    grid->addWidget(passes_, row++, 1);
    grid->addWidget(points_, row++, 0, 1, 6);
    (fields.replace ? replace_ : append_)->setChecked(true);
    grid->addWidget(append_, row++, 0, 1, 6);
    grid->addWidget(replace_, row++, 0, 1, 6);
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));
    problem_->setWordWrap(true);
    problem_->hide();
    grid->addWidget(problem_, row++, 0, 1, 6);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(t(TxtPatternWrite));
    // OK runs the accept() below, which may refuse to close; Cancel goes to QDialog's reject(), so
    // what was typed is not kept.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, row, 0, 1, 6);

    // Connected after the widgets are filled, so that follow() does not run on a half-built form;
    // the call at the end does the first update. The fast axis is left out because follow() does
    // not use its choice.
    for (QLineEdit* e : {start_[0], step_[0], count_[0], start_[1], step_[1], count_[1], dwell_, passes_})
        connect(e, &QLineEdit::textChanged, this, &PatternDialog::follow);
    for (QSpinBox* s : address_) connect(s, &QSpinBox::valueChanged, this, &PatternDialog::follow);
    connect(shape_, &QComboBox::currentIndexChanged, this, &PatternDialog::follow);
    follow();
}

void PatternDialog::follow()
{
    const bool two = shape_->currentIndex() != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{address_[1], start_[1], step_[1], count_[1], fast_})
        w->setEnabled(two);
    for (int a = 0; a < 2; ++a) unit_[a]->setText(u(unitOf_(address_[a]->value())));
    // The count as typed, so that a size past the bound shows before writing.
    PatternSpec s;
    std::int64_t n = 0;
    // Text that is not an integer counts as 0 here, without a complaint, since a field is often
    // incomplete while being typed. X is put in as the fast axis whatever the list says; read()
    // applies the real choice.
    s.fast.count = parseInt(count_[0]->text().toStdString(), n) ? n : 0;
    if (two) s.slow = PatternAxis{0, 0, 0, parseInt(count_[1]->text().toStdString(), n) ? n : 0};
    s.passes = parseInt(passes_->text().toStdString(), n) ? n : 0;
    const double points = patternPoints(s);
    points_->setText(u(fill(text(TxtPatternPoints), formatDouble(points), std::to_string(kMaxPatternPoints))));
    points_->setStyleSheet(points < 1 || points > static_cast<double>(kMaxPatternPoints)
                               ? QStringLiteral("color: #b00000")
                               : QString());
}

// Parses the form into a spec, or returns nullopt after showing why and selecting the faulty
// field. Once `bad` is set the later checks do nothing, so the message and the focus belong to the
// first fault in reading order: X, then Y, dwell and passes.
std::optional<PatternSpec> PatternDialog::read()
{
    PatternSpec s;
    s.shape = static_cast<PatternShape>(shape_->currentIndex());
    const bool two = s.shape != PatternShape::Line;
    std::string why;
    QLineEdit* bad = nullptr;
    const auto number = [&](QLineEdit* e, double& out) {
        if (bad || (scanDouble(e->text().toStdString(), out) && std::isfinite(out))) return;
        bad = e;
        why = text(TxtNotNumber);
    };
    const auto integer = [&](QLineEdit* e, std::int64_t& out) {
        if (bad || parseInt(e->text().toStdString(), out)) return;
        bad = e;
        why = text(TxtNotInteger);
    };
    PatternAxis axes[2];
    // A line reads just the X row, so leftover text in the disabled Y row cannot block it.
    for (int a = 0; a < (two ? 2 : 1); ++a) {
        axes[a].address = address_[a]->value();
        number(start_[a], axes[a].start);
        number(step_[a], axes[a].step);
        integer(count_[a], axes[a].count);
    }
    // Parsed in 64 bits and narrowed below: 5000000000 becomes 2147483647, and -7 becomes -1,
    // which is still negative.
    std::int64_t dwell = 0;
    integer(dwell_, dwell);
    integer(passes_, s.passes);
    if (bad) {
        problem_->setText(u(why));
        problem_->show();
        bad->setFocus();
        bad->selectAll();
        return std::nullopt;
    }
    // Out of range is the core's to say; this only keeps it from wrapping.
    s.dwellMs = static_cast<std::int32_t>(std::clamp<std::int64_t>(dwell, -1, INT32_MAX));
    // With Y chosen, fast is 1, so axes[1] becomes the fast axis and axes[1 - 1], X, the slow one.
    // A line takes X even if the disabled list still shows Y.
    const int fast = two ? fast_->currentIndex() : 0;
    s.fast = axes[fast];
    if (two) s.slow = axes[1 - fast];
    return s;
}

// Keeps the raw text, not parsed numbers, so that even unreadable input comes back as it was
// typed.
void PatternDialog::keep()
{
    fields_.shape = shape_->currentIndex();
    for (int a = 0; a < 2; ++a) {
        fields_.address[a] = address_[a]->value();
        fields_.start[a] = start_[a]->text();
        fields_.step[a] = step_[a]->text();
        fields_.count[a] = count_[a]->text();
    }
    fields_.fast = fast_->currentIndex();
    fields_.dwell = dwell_->text();
    fields_.passes = passes_->text();
    fields_.replace = replace_->isChecked();
}

// Keeping comes first, so the entries survive a refusal too. The dialog closes only when the form
// parses and the write succeeds.
void PatternDialog::accept()
{
    keep();
    problem_->hide();
    const auto spec = read();
    if (spec && write_(*spec, replace_->isChecked())) QDialog::accept();
}

PatternDialog* openPatternDialog(StageCtrl& core, ProgramTableModel& model, QWidget* window)
{
    // Static because the dialog refers to it after this function has returned; it also carries the
    // entries from one opening to the next while the program runs.
    static PatternFields fields;
    auto unitText = [&core](int address) { return unitOf(core.records.ofAddress(address)); };
    auto write = [&core, &model](const PatternSpec& s, bool replace) {
        model.sync();
        PatternEditing editing(core.panel, core.view, core, core.engine, core.records, core);
        auto e = editing.place(s, replace);
        if (!e) return false;
        // Made in this turn, put into the table in the next: a large pattern
        // would otherwise hold the event loop for both.
        const std::uint64_t revision = core.program.revision();
        // The edit was worked out for the program at `revision`; if that has changed by the next
        // turn, the edit is dropped rather than applied to other rows. With the model as context,
        // the timer does nothing once the model is gone.
        QTimer::singleShot(0, &model, [&core, &model, revision, e = std::move(e)]() mutable {
            if (core.program.revision() == revision) model.pushMade([&] { return std::move(e); });
        });
        return true;
    };
    auto* d = new PatternDialog(fields, unitText, write, window);
    // The dialog deletes itself when it closes, so the returned pointer must not be used after
    // that.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::WindowModal);
    d->show();
    return d;
}

QPushButton* patternButton(StageCtrl& core, ProgramTableModel& model, QWidget* window)
{
    auto* b = sourced(new QPushButton, kPatternButton.source);
    // Without this, a button inside a dialog could be pressed by Enter meant for another field.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, window, [&core, &model, window] {
        openPatternDialog(core, model, window);
    });
    return b;
}

}  // namespace kvt
