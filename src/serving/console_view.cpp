/*
 * Stands in for a window by keeping texts, selections, checks and enabled states in maps keyed by
 * control, and by answering boxes, questions and dialogs itself. When a real window is attached,
 * field calls go to it, while boxes, questions, file choices and dialogs go to it only if
 * windows() holds, that is, not while a served command is being answered. type(), choose() and
 * check() act as the operator and respect disabled controls; the setters act for the program and
 * do not.
 */
#include "serving/console_view.h"

namespace kvt::cli {

bool ConsoleView::type(int ctl, const std::string& t)
{
    if (!isEnabled(ctl)) return false;
    // Goes to the window directly, not through this class's setText(), which would clear the
    // edited mark and drop the text from being seen as typed.
    if (window_) window_->setText(ctl, t);
    texts_[ctl] = t;
    edited_.insert(ctl);  // as typed: the next read takes it
    return true;
}

bool ConsoleView::choose(int ctl, int index)
{
    // The range is checked against the items kept here, so a list that was never filled refuses
    // each choice. Unlike setSelection(), -1 is refused too.
    if (!isEnabled(ctl) || index < 0 || index >= static_cast<int>(itemCount(ctl))) return false;
    if (window_) window_->setSelection(ctl, index);
    selections_[ctl] = index;
    return true;
}

bool ConsoleView::check(int ctl, bool on)
{
    if (!isEnabled(ctl)) return false;
    if (window_) window_->setChecked(ctl, on);
    checked_[ctl] = on;
    return true;
}

bool ConsoleView::edited(int ctl)
{
    // Typing through this view and typing in the window both count.
    return edited_.count(ctl) != 0 || (window_ && window_->edited(ctl));
}

void ConsoleView::scrollTo(int ctl, int line)
{
    if (window_) window_->scrollTo(ctl, line);
}

void ConsoleView::enable(int ctl, bool on)
{
    // With a window attached its state is the one that counts, and the map here is left as it was.
    if (window_) return window_->enable(ctl, on);
    enabled_[ctl] = on;
}

void ConsoleView::setChecked(int ctl, bool on)
{
    if (window_) return window_->setChecked(ctl, on);
    checked_[ctl] = on;
}

bool ConsoleView::isChecked(int ctl)
{
    // A control never set reads as unchecked, since the map creates it as false.
    return window_ ? window_->isChecked(ctl) : checked_[ctl];
}

void ConsoleView::setFocus(int ctl)
{
    if (window_) window_->setFocus(ctl);
}

std::optional<std::string> ConsoleView::chooseFile(const FileChoice& c)
{
    return windows() ? window_->chooseFile(c) : file;
}

void ConsoleView::showModeless(DialogId id, bool shown)
{
    // The scan's wait window shows whoever started the scan.
    if (window_) window_->showModeless(id, shown);
}

void ConsoleView::close(bool ok)
{
    if (windows()) return window_->close(ok);
    // Only recorded: the code that drives a dialog reads it to learn whether the logic accepted,
    // cancelled or did not close.
    closedWith = ok;
}

void ConsoleView::resize(int w, int h)
{
    if (window_) window_->resize(w, h);
}

std::size_t ConsoleView::itemCount(int ctl) const
{
    auto it = items_.find(ctl);
    return it == items_.end() ? 0 : it->second.size();
}

std::vector<std::string> ConsoleView::items(int ctl) const
{
    auto it = items_.find(ctl);
    return it == items_.end() ? std::vector<std::string>{} : it->second;
}

std::string ConsoleView::text(int ctl)
{
    if (window_) return window_->text(ctl);
    // The log is printed line by line as replies come; its text is not kept.
    if (ctl == LogEdit) return {};
    return texts_[ctl];
}

void ConsoleView::setText(int ctl, const std::string& t)
{
    // Text set by the program is not an operator's edit, so it takes the mark away.
    edited_.erase(ctl);
    if (window_) return window_->setText(ctl, t);
    if (ctl != LogEdit) texts_[ctl] = t;
}

void ConsoleView::appendText(int ctl, const std::string& t)
{
    edited_.erase(ctl);
    if (window_) window_->appendText(ctl, t);
}

bool ConsoleView::isEnabled(int ctl)
{
    if (window_) return window_->isEnabled(ctl);
    auto it = enabled_.find(ctl);
    // A control nobody has enabled or disabled counts as enabled.
    return it == enabled_.end() || it->second;
}

void ConsoleView::setItems(int ctl, const std::vector<std::string>& items)
{
    if (window_) window_->setItems(ctl, items);  // and kept: a view tells no items
    items_[ctl] = items;
    // A new list starts with nothing selected, even if the old index would still fit.
    selections_[ctl] = -1;
}

void ConsoleView::setSelection(int ctl, int index)
{
    if (window_) window_->setSelection(ctl, index);
    // A list cannot select past its items.
    auto it = items_.find(ctl);
    // With three items, 0 to 2 and -1 are kept and 3 becomes -1. A control without a recorded list
    // keeps the index as given.
    if (it != items_.end() && (index < -1 || index >= static_cast<int>(it->second.size())))
        index = -1;
    selections_[ctl] = index;
}

int ConsoleView::selection(int ctl)
{
    if (window_) return window_->selection(ctl);
    auto it = selections_.find(ctl);
    return it == selections_.end() ? -1 : it->second;
}

void ConsoleView::message(const std::string& t)
{
    // A box that goes to the window is not added to messages, so a command that looks there for
    // its outcome must run while answering is on.
    if (windows()) {
        if (onMessage) onMessage(t);
        return window_->message(t);
    }
    messages.push_back(t);
    out_.message(t);
    if (onMessage) onMessage(t);
}

bool ConsoleView::ask(const std::string& t, const std::string& caption)
{
    if (windows()) return window_->ask(t, caption);
    out_.question(t, yes_);
    return yes_;
}

bool ConsoleView::runDialog(DialogId id)
{
    if (windows()) return window_->runDialog(id);
    auto it = dialogs.find(id);
    // A dialog with no function, or an empty one, counts as cancelled.
    return it != dialogs.end() && it->second && it->second();
}

}  // namespace kvt::cli
