/*
 * Lists the named positions of the core and lets the operator go to, insert, save, rename, delete,
 * export and import them. The dialog holds no marks of its own: an action takes the selected name
 * from the table, calls core_.marks through core_.guarded(), and after a change refresh() rebuilds
 * the table and the address list. A timer compares the core's state with shown_, the text of what
 * was last displayed, to catch changes made elsewhere. marksButton() creates the dialog on the
 * first click and brings the same one back later.
 */
#include "app/marks_dlg.h"

#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "app/program_table_model.h"
#include "app/program_window.h"
#include "app/stage_ctrl_dlg.h"
#include "app/ui_texts.h"
#include "base/mark_texts.h"
#include "base/numbers.h"
#include "link/frame.h"
#include "panel/stage_ctrl.h"

namespace kvt {

namespace {

QString u(const std::string& s)
{
    return QString::fromStdString(s);
}

const char* const kMarksFilter = "*.txt";

}  // namespace

MarksDialog::MarksDialog(StageCtrl& core, std::function<void(const std::string&)> insert, QWidget* parent)
    : QDialog(parent), core_(core), insert_(std::move(insert)), table_(new QTableWidget(0, 2)),
      name_(new QLineEdit), addresses_(new QListWidget), note_(new QLabel)
{
    setSourcedTitle(this, KVT_TR("位置点"));
    auto* grid = new QGridLayout(this);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { goTo(); });
    auto* nameLabel = sourced(new QLabel, KVT_TR("名称："));
    auto* addressLabel = sourced(new QLabel, KVT_TR("记下这些地址的当前位置："));
    addresses_->setMaximumHeight(110);
    note_->setWordWrap(true);
    // Control numbers lead to widgets here, so that widget() can find them; the buttons join the
    // map in the loop below.
    widgets_ = {{MarksTable, table_}, {MarkNameEdit, name_}, {MarkAddressList, addresses_},
                {MarkNoteLabel, note_}};
    grid->addWidget(table_, 0, 0, 1, 4);
    // Buttons with a null act must first ask for a name or a file, so they get their own handlers
    // below. The last two numbers are the grid row and column: row 1 lies under the table, row 4
    // beside the name field, row 5 beside the note.
    const struct {
        int ctl;
        const char* text;
        void (MarksDialog::*act)();
        int row, col;
    } buttons[] = {
        {MarkGoButton, KVT_TR("前往"), &MarksDialog::goTo, 1, 0},
        {MarkInsertButton, KVT_TR("插入方案表"), &MarksDialog::insert, 1, 1},
        {MarkRenameButton, KVT_TR("重命名…"), nullptr, 1, 2},
        {MarkDeleteButton, KVT_TR("删除"), &MarksDialog::remove, 1, 3},
        {MarkSaveButton, KVT_TR("记下"), &MarksDialog::save, 4, 3},
        {MarkExportButton, KVT_TR("导出…"), nullptr, 5, 2},
        {MarkImportButton, KVT_TR("导入…"), nullptr, 5, 3},
    };
    for (const auto& b : buttons) {
        auto* w = sourced(new QPushButton, b.text);
        // An auto-default button would be pressed by Enter in the name field, on top of the save()
        // that returnPressed already starts.
        w->setAutoDefault(false);
        widgets_[b.ctl] = w;
        grid->addWidget(w, b.row, b.col);
        if (b.act) connect(w, &QPushButton::clicked, this, b.act);
    }
    // The handler only asks; rename() does the work and can be called without the input box.
    // Export and import are split the same way. The cast holds because the loop above stored a
    // QPushButton under this number.
    connect(static_cast<QPushButton*>(widgets_[MarkRenameButton]), &QPushButton::clicked, this, [this] {
        const std::string from = chosen();
        if (from.empty()) return;
        bool ok = false;
        const QString to = QInputDialog::getText(this, windowTitle(), u(kvt::tr(KVT_TR("新名称："))),
                                                 QLineEdit::Normal, u(from), &ok);
        if (ok) rename(to.toStdString());
    });
    connect(static_cast<QPushButton*>(widgets_[MarkExportButton]), &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, windowTitle(), {}, kMarksFilter);
        if (!path.isEmpty()) exportTo(path.toStdString());
    });
    connect(static_cast<QPushButton*>(widgets_[MarkImportButton]), &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, windowTitle(), {}, kMarksFilter);
        if (!path.isEmpty()) importFrom(path.toStdString());
    });
    grid->addWidget(addressLabel, 2, 0, 1, 4);
    grid->addWidget(addresses_, 3, 0, 1, 4);
    grid->addWidget(nameLabel, 4, 0);
    grid->addWidget(name_, 4, 1, 1, 2);
    grid->addWidget(note_, 5, 0, 1, 2);
    grid->setRowStretch(0, 1);
    connect(name_, &QLineEdit::returnPressed, this, &MarksDialog::save);
    // A client of the shared line or stagectl may change the list meanwhile.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &MarksDialog::follow);
    timer->start(500);
    resize(520, 420);
    refresh();
}

// A number that is not in the map gives null.
QWidget* MarksDialog::widget(int ctl) const
{
    const auto it = widgets_.find(ctl);
    return it == widgets_.end() ? nullptr : it->second;
}

// Builds the same text that refresh() leaves in shown_ and refreshes only on a difference. Both
// must format it alike, piece for piece: if one gains a field and the other does not, they differ
// at each tick and the lists are rebuilt twice a second.
void MarksDialog::follow()
{
    // A hidden dialog does no work; showEvent() brings it up to date again.
    if (!isVisible()) return;
    std::string now;
    for (const NamedPosition& p : core_.marks.marks().all()) now += markLine(p) + "\n";
    for (int a = 1; a <= AddressRecords::kAddresses; ++a) {
        const AddressRecord& r = core_.records.ofAddress(a);
        now += exactNumber(r.position) + trustWord(r.trust) + unitOf(r) + ";";
    }
    if (now != shown_) refresh();
}

// Rebuilds both lists from the core while keeping what the operator had selected and ticked. The
// selection is carried over by name and the ticks by address number, since rows can shift between
// two calls. The note and the name field are left alone.
void MarksDialog::refresh()
{
    const std::string keep = chosen();
    table_->setHorizontalHeaderLabels({u(kvt::tr(KVT_TR("名称"))), u(kvt::tr(KVT_TR("位置")))});
    const auto& all = core_.marks.marks().all();
    table_->setRowCount(static_cast<int>(all.size()));
    for (std::size_t i = 0; i < all.size(); ++i) {
        table_->setItem(static_cast<int>(i), 0, new QTableWidgetItem(u(all[i].name)));
        table_->setItem(static_cast<int>(i), 1, new QTableWidgetItem(u(markSummary(all[i]))));
    }
    table_->resizeColumnToContents(0);
    if (!keep.empty()) choose(keep);
    // With no row selected, as on the first fill, the first mark is taken so that the buttons have
    // something to act on.
    if (chosen().empty() && !all.empty()) table_->selectRow(0);

    // The ticks must be read before clear() deletes the items that hold them.
    std::map<int, bool> checked;
    for (int i = 0; i < addresses_->count(); ++i)
        checked[addresses_->item(i)->data(Qt::UserRole).toInt()] = addresses_->item(i)->checkState() == Qt::Checked;
    // While the list is empty there are no ticks to keep, so the panel's current address is ticked
    // instead. The index counts from 0 and addresses from 1: index 2 ticks address 3. A negative
    // index ticks nothing.
    if (checked.empty() && core_.panel.addressIndex >= 0) checked[core_.panel.addressIndex + 1] = true;
    addresses_->clear();
    for (int a = 1; a <= AddressRecords::kAddresses; ++a) {
        const AddressRecord& r = core_.records.ofAddress(a);
        // An address without a valid stage type gets no row, so it cannot be ticked, and a tick it
        // had is dropped.
        if (!validStageType(r.stageType)) continue;
        const std::string unit = unitOf(r);
        std::string line = addressName(static_cast<std::uint8_t>(a)) + "  " + formatDouble(r.position) +
                           (unit.empty() ? "" : " " + unit);
        if (r.trust == PositionTrust::Unknown) line += "  (" + trustNote(r) + ")";
        // Giving the list as parent appends the item and hands it over to the list, so it needs no
        // delete here.
        auto* item = new QListWidgetItem(u(line), addresses_);
        // The address travels with the item because skipped addresses make the row number differ
        // from it.
        item->setData(Qt::UserRole, a);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An address that had no row before is not in the map, and the lookup then adds it as
        // unticked.
        item->setCheckState(checked[a] ? Qt::Checked : Qt::Unchecked);
    }
    // Must stay in step with the text that follow() builds.
    shown_.clear();
    for (const NamedPosition& p : all) shown_ += markLine(p) + "\n";
    for (int a = 1; a <= AddressRecords::kAddresses; ++a) {
        const AddressRecord& r = core_.records.ofAddress(a);
        shown_ += exactNumber(r.position) + trustWord(r.trust) + unitOf(r) + ";";
    }
}

// The name in column 0 is the key by which the core is asked about a mark; empty means that no row
// is selected.
std::string MarksDialog::chosen() const
{
    const auto rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return {};
    const auto* item = table_->item(rows.first().row(), 0);
    return item ? item->text().toStdString() : std::string();
}

// A name that is not in the table leaves the selection as it is.
void MarksDialog::choose(const std::string& name)
{
    for (int r = 0; r < table_->rowCount(); ++r)
        if (table_->item(r, 0)->text().toStdString() == name) table_->selectRow(r);
}

void MarksDialog::said(const std::string& line)
{
    note_->setText(u(line));
}

// Records the ticked addresses under the typed name. On a refusal it returns early, so the typed
// name and the ticks stay for another try.
void MarksDialog::save()
{
    std::vector<int> chosenAddresses;
    for (int i = 0; i < addresses_->count(); ++i)
        if (addresses_->item(i)->checkState() == Qt::Checked)
            chosenAddresses.push_back(addresses_->item(i)->data(Qt::UserRole).toInt());
    // Starts as Refused, so a guarded call that ends without assigning it counts as a refusal.
    MarkDesk::Saved saved = MarkDesk::Saved::Refused;
    const std::string typed = name_->text().toStdString();
    core_.guarded([&] { saved = core_.marks.save(typed, chosenAddresses, true); });
    if (saved == MarkDesk::Saved::Refused) return;
    std::string why;
    // The row is looked up by what markName() makes of the typed text, since the two may differ;
    // rename() does the same.
    const std::string name = markName(typed, why);
    refresh();
    choose(name);
    said(fill(text(saved == MarkDesk::Saved::Replaced ? TxtMarkReplaced : TxtMarkSaved), name));
    name_->clear();
}

void MarksDialog::goTo()
{
    const std::string name = chosen();
    if (name.empty()) return;
    // As the window's own buttons: not while a client of the shared line holds it.
    if (core_.linkBusy()) return;
    core_.guarded([&] { core_.marks.goTo(name, core_.progState.runMode); });
}

void MarksDialog::insert()
{
    const std::string name = chosen();
    // The callback may be empty; then the button does nothing.
    if (!name.empty() && insert_) insert_(name);
}

void MarksDialog::rename(const std::string& to)
{
    const std::string from = chosen();
    bool ok = false;
    core_.guarded([&] { ok = core_.marks.rename(from, to); });
    // After a failure the table still shows what the core holds, so there is nothing to refresh.
    if (!ok) return;
    std::string why;
    refresh();
    choose(markName(to, why));
}

void MarksDialog::remove()
{
    const std::string name = chosen();
    if (name.empty()) return;
    // The name was taken before the question, so the mark deleted is the one named in it even if
    // the selection changes while the question is open.
    if (!core_.view.ask(fill(text(TxtMarkDeleteAsk), name), text(TxtMarksTitle))) return;
    core_.guarded([&] { core_.marks.remove(name); });
    refresh();
}

void MarksDialog::exportTo(const std::string& path)
{
    // Stays empty when the export did not finish, and the note then keeps its old text. The marks
    // themselves do not change, so no refresh follows.
    std::optional<std::string> done;
    core_.guarded([&] { done = core_.marks.exportTo(path); });
    if (done) said(*done);
}

void MarksDialog::importFrom(const std::string& path)
{
    std::optional<std::string> done;
    core_.guarded([&] { done = core_.marks.importFrom(path); });
    if (!done) return;
    // An import can change the marks, so the table is rebuilt before the result is reported.
    refresh();
    said(*done);
}

void MarksDialog::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::LanguageChange) {
        // retranslate() is for the widgets made with sourced(); the column headers and row texts
        // are plain strings and need refresh() to be built again.
        retranslate(this);
        refresh();
    }
}

// The timer skips a hidden dialog, so changes made meanwhile are picked up here.
void MarksDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    refresh();
}

QPushButton* marksButton(CStageCtrlDlg& window)
{
    auto* b = sourced(new QPushButton, KVT_TR("位置点…"));
    b->setAutoDefault(false);
    window.view().bind(MarksButton, b);
    QObject::connect(b, &QPushButton::clicked, &window, [&window] {
        // The dialog is a child of the window and is searched for there, so closing it only hides
        // it and the next click finds the same one. The window outlives its child, which keeps the
        // reference captured by the insert callback valid.
        auto* dlg = window.findChild<MarksDialog*>();
        if (!dlg) {
            dlg = new MarksDialog(
                window.core(),
                [&window](const std::string& name) {
                    ProgramWindow* w = window.openProgramWindow();
                    const auto rows = w->selectedRows();
                    // The mark goes in at the first entry of the selected rows; with none selected
                    // the position is the program's row count, which is the end.
                    w->model()->insertMark(rows.empty() ? window.core().program.count() : rows.front(), name);
                },
                &window);
        }
        // show() alone would leave a dialog that is already open behind other windows.
        dlg->show();
        dlg->raise();
        dlg->activateWindow();
    });
    return b;
}

}  // namespace kvt
