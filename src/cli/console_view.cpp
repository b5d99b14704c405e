/*
 * Stands in for a window in memory: the core's setters and the operator's type, choose and check
 * work on the same maps, keyed by control number. The operator's side is refused on a disabled
 * control, while the core's setters change it regardless. Message boxes and questions go out
 * through the shared Output, and sub-dialogs are answered by the functions stored in dialogs.
 */
#include "cli/console_view.h"

namespace kvt::cli {

// Marks the control as edited, as typing does; a later setText or appendText from the core takes
// the mark away again.
bool ConsoleView::type(int ctl, const std::string& t)
{
    if (!isEnabled(ctl)) return false;
    texts_[ctl] = t;
    edited_.insert(ctl);
    return true;
}

bool ConsoleView::choose(int ctl, int index)
{
    // A control without items counts zero of them, so any index is refused.
    if (!isEnabled(ctl) || index < 0 || index >= static_cast<int>(itemCount(ctl))) return false;
    selections_[ctl] = index;
    return true;
}

bool ConsoleView::check(int ctl, bool on)
{
    if (!isEnabled(ctl)) return false;
    checked_[ctl] = on;
    return true;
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
    // The log is printed line by line as replies come; its text is not kept.
    if (ctl == LogEdit) return {};
    return texts_[ctl];
}

void ConsoleView::setText(int ctl, const std::string& t)
{
    edited_.erase(ctl);
    if (ctl != LogEdit) texts_[ctl] = t;
}

void ConsoleView::appendText(int ctl, const std::string&)
{
    edited_.erase(ctl);
}

bool ConsoleView::isEnabled(int ctl)
{
    auto it = enabled_.find(ctl);
    // A control that enable() has not touched yet counts as enabled.
    return it == enabled_.end() || it->second;
}

void ConsoleView::setItems(int ctl, const std::vector<std::string>& items)
{
    items_[ctl] = items;
    // A new list drops the old selection, so the core must set the items first and the selection
    // after.
    selections_[ctl] = -1;
}

void ConsoleView::setSelection(int ctl, int index)
{
    // A list cannot select past its items.
    auto it = items_.find(ctl);
    // With three items, -1 to 2 are kept and 3 becomes -1. For a control without a list yet the
    // index is stored unchecked.
    if (it != items_.end() && (index < -1 || index >= static_cast<int>(it->second.size())))
        index = -1;
    selections_[ctl] = index;
}

int ConsoleView::selection(int ctl)
{
    auto it = selections_.find(ctl);
    return it == selections_.end() ? -1 : it->second;
}

void ConsoleView::message(const std::string& t)
{
    messages.push_back(t);
    out_.message(t);
    if (onMessage) onMessage(t);
}

bool ConsoleView::ask(const std::string& t, const std::string&)
{
    out_.question(t, yes_);
    return yes_;
}

bool ConsoleView::runDialog(DialogId id)
{
    auto it = dialogs.find(id);
    // A dialog without a function, or with an empty one, counts as cancelled.
    return it != dialogs.end() && it->second && it->second();
}

}  // namespace kvt::cli
