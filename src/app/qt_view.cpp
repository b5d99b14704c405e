/*
 * Carries out the core's view operations on Qt widgets found by control number. Each operation
 * casts the widget to the kinds it supports; an unbound number or another kind does nothing, or
 * reads as empty, false or -1. Text for a hidden multi-line edit waits in unshown_ until
 * ShowFilter sees the edit's Show event, and text() reads it from there meanwhile. Lists can show
 * labels while the core's own names stay in the item data. Boxes and choosers run modally over the
 * window that owner() picks.
 */
#include "app/qt_view.h"

#include "app/box_title.h"
#include "app/ui_texts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>

#include "app/bitmap_edit.h"

namespace kvt {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

// A box raised from a sharing window must lie over that window, not behind it. With no such window
// active, the view's own window is the parent.
QWidget* QtView::owner() const
{
    QWidget* active = QApplication::activeWindow();
    for (const QPointer<QWidget>& w : sharing_)
        if (w && w == active) return active;
    return window_;
}

QWidget* QtView::widget(int ctl) const
{
    auto it = widgets_.find(ctl);
    return it == widgets_.end() ? nullptr : it->second;
}

std::string QtView::text(int ctl)
{
    QWidget* w = widget(ctl);
    if (auto* e = qobject_cast<CBitmapEdit*>(w)) return e->logText();
    if (auto* e = qobject_cast<QLineEdit*>(w)) return ss(e->text());
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        // While a text waits for its hidden edit, the widget still holds an older one; the waiting
        // text is the current one.
        if (auto it = unshown_.find(ctl); it != unshown_.end()) return it->second;
        return fromWidgetText(e->toPlainText());
    }
    if (auto* l = qobject_cast<QLabel*>(w)) return ss(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return ss(b->text());
    // A labelled list answers with the core's name from the item data, so the core never reads a
    // translated label.
    if (auto* c = qobject_cast<QComboBox*>(w))
        return ss(labels_.count(ctl) ? c->currentData().toString() : c->currentText());
    return {};
}

void QtView::setText(int ctl, const std::string& t)
{
    QWidget* w = widget(ctl);
    if (auto* e = qobject_cast<CBitmapEdit*>(w)) {
        e->setLogText(t);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(qs(t));
        // edited() then reports only what the operator typed after this text was set.
        e->setModified(false);
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        // The frame trace changes with every reply and is never shown: its
        // text goes into the edit when it is shown, not on every change.
        if (e->isHidden()) {
            // The first waiting text installs the filter and later ones just replace the string: a
            // hundred updates while hidden cost one setPlainText() at the next show.
            if (unshown_.find(ctl) == unshown_.end()) e->installEventFilter(&showFilter_);
            unshown_[ctl] = t;
            showFilter_.pending[e] = ctl;
            return;
        }
        // An edit can stop counting as hidden before its Show event arrives, when its parent is
        // not yet visible. A waiting text left here would then be written over this newer one.
        unshown_.erase(ctl);
        e->setPlainText(toWidgetText(t.data(), t.size()));
        e->document()->setModified(false);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        dropSource(l);
        l->setText(qs(t));
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        dropSource(b);
        b->setText(qs(t));
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        c->setCurrentText(qs(t));
    }
}

// Works once per waiting text: the filter takes itself off, and the next setText() on the hidden
// edit installs it again. The cast below holds because setText() puts only QPlainTextEdits into
// pending.
bool QtView::ShowFilter::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::Show) {
        auto it = pending.find(o);
        if (it != pending.end()) {
            const int ctl = it->second;
            pending.erase(it);
            o->removeEventFilter(this);
            auto t = view->unshown_.find(ctl);
            if (t != view->unshown_.end()) {
                const std::string text = std::move(t->second);
                // The entry goes before the edit signals its change, so a text() called from a
                // handler reads the widget.
                view->unshown_.erase(t);
                auto* edit = static_cast<QPlainTextEdit*>(o);
                edit->setPlainText(toWidgetText(text.data(), text.size()));
                edit->document()->setModified(false);
            }
        }
    }
    // The event is only watched; the edit must still get its Show.
    return false;
}

void QtView::appendText(int ctl, const std::string& t)
{
    // Only the activity log is appended to.
    if (auto* log = qobject_cast<CBitmapEdit*>(widget(ctl))) log->appendLogText(t);
}

bool QtView::edited(int ctl)
{
    QWidget* w = widget(ctl);
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->isModified();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->document()->isModified();
    return false;
}

void QtView::scrollTo(int ctl, int line)
{
    if (auto* log = qobject_cast<CBitmapEdit*>(widget(ctl))) log->scrollToLine(line);
}

void QtView::enable(int ctl, bool on)
{
    if (QWidget* w = widget(ctl)) w->setEnabled(on);
}

bool QtView::isEnabled(int ctl)
{
    QWidget* w = widget(ctl);
    return w && w->isEnabled();
}

void QtView::setChecked(int ctl, bool on)
{
    if (auto* b = qobject_cast<QAbstractButton*>(widget(ctl))) b->setChecked(on);
}

bool QtView::isChecked(int ctl)
{
    auto* b = qobject_cast<QAbstractButton*>(widget(ctl));
    return b && b->isChecked();
}

void QtView::setItems(int ctl, const std::vector<std::string>& items)
{
    auto* c = qobject_cast<QComboBox*>(widget(ctl));
    if (!c) return;
    // Filling the list is not the operator's choice, so no handler may hear of it.
    QSignalBlocker block(c);
    c->clear();
    const auto label = labels_.find(ctl);
    for (const auto& s : items) c->addItem(label == labels_.end() ? qs(s) : label->second(s), qs(s));
    // The first item added to an empty combo box becomes current by itself; the list must start
    // with nothing chosen.
    c->setCurrentIndex(-1);
}

// Only the shown texts change. The labels are made again from the names in the item data, so order
// and selection stay as they are.
void QtView::relabel()
{
    for (const auto& [ctl, label] : labels_)
        if (auto* c = qobject_cast<QComboBox*>(widget(ctl)))
            for (int i = 0; i < c->count(); ++i) c->setItemText(i, label(ss(c->itemData(i).toString())));
}

// An index outside the list clears the selection: with three items, both 3 and -5 become -1.
// Signals are blocked, so handlers hear only of other changes.
void QtView::setSelection(int ctl, int index)
{
    auto* c = qobject_cast<QComboBox*>(widget(ctl));
    if (!c) return;
    QSignalBlocker block(c);
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

int QtView::selection(int ctl)
{
    auto* c = qobject_cast<QComboBox*>(widget(ctl));
    return c ? c->currentIndex() : -1;
}

void QtView::setFocus(int ctl)
{
    if (QWidget* w = widget(ctl)) w->setFocus();
}

void QtView::message(const std::string& t)
{
    QMessageBox box(QMessageBox::NoIcon, window_ ? window_->windowTitle() : QString(), toWidgetText(t.data(), t.size()),
                    QMessageBox::Ok, owner());
    keepTitleWhole(box);
    box.exec();
}

bool QtView::ask(const std::string& t, const std::string& caption)
{
    QMessageBox box(QMessageBox::Question, qs(caption), toWidgetText(t.data(), t.size()),
                    QMessageBox::Yes | QMessageBox::No, owner());
    // Enter refuses, and so does closing the box with Escape: only a deliberate Yes returns true.
    box.setDefaultButton(QMessageBox::No);
    keepTitleWhole(box);
    return box.exec() == QMessageBox::Yes;
}

// Returns nothing when the operator cancels. Only the first name of the filter is offered, and
// opening accepts existing files alone.
std::optional<std::string> QtView::chooseFile(const FileChoice& choice)
{
    // "文本文档(*.sc1)|*.sc1||" -> "文本文档(*.sc1)"
    QString filter = qs(choice.filter).section(QLatin1Char('|'), 0, 0);
    QFileDialog d(owner(), QString(), QString(), filter);
    d.setOption(QFileDialog::DontUseNativeDialog);
    if (choice.save) {
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.selectFile(qs(choice.initialName));
        // The dialog appends the extension itself, so its overwrite question
        // is about the file that will really be written.
        const QString suffix = qs(choice.initialName).section(QLatin1Char('.'), -1);
        // An initial name "run.sc1" gives the suffix "sc1", so a typed "test" becomes "test.sc1".
        // A wildcard ending such as "*" is no extension and is left out.
        if (!suffix.isEmpty() && !suffix.contains(QLatin1Char('*'))) d.setDefaultSuffix(suffix);
        // Appending keeps what the file holds, so there is nothing to ask about overwriting.
        if (choice.appends) d.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        d.setFileMode(QFileDialog::ExistingFile);
    }
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    const QString path = d.selectedFiles().first();
    if (path.isEmpty()) return std::nullopt;
    return ss(path);
}

bool QtView::runDialog(DialogId id)
{
    auto it = dialogs_.find(id);
    return it != dialogs_.end() && it->second->exec() == QDialog::Accepted;
}

void QtView::showModeless(DialogId id, bool shown)
{
    auto it = modeless_.find(id);
    if (it == modeless_.end()) return;
    if (shown) {
        it->second->show();
        // Paints now instead of at the next turn of the event loop, so the window has its contents
        // even if the caller then keeps the thread busy.
        it->second->repaint();
    } else {
        it->second->hide();
    }
}

// For a dialog, ok decides what its exec() returns, and so whether a runDialog() waiting on it
// gives true. Another kind of window just closes, and without a window nothing happens.
void QtView::close(bool ok)
{
    if (auto* d = qobject_cast<QDialog*>(window_))
        ok ? d->accept() : d->reject();
    else if (window_)
        window_->close();
}

void QtView::resize(int width, int height)
{
    if (window_) window_->setFixedSize(width, height);
}

}  // namespace kvt
