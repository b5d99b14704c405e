/*
 * Plays the window's part for the core: what the core shows lands in plain containers, and its
 * boxes are answered from queues and handlers the test fills beforehand.
 */
#include "rig/fake_view.h"

namespace kvt::test {

void FakeView::setText(int ctl, const std::string& t)
{
    texts[ctl] = t;
    // Text set by the core does not count as typed, so the mark left by type() goes.
    editedSet.erase(ctl);
    if (ctl == LogEdit) ++setTextCount;
}

void FakeView::setSelection(int ctl, int index)
{
    // A list cannot select past its items, as a real list box.
    auto it = items.find(ctl);
    // With three items, -1 to 2 are kept and 3 becomes -1; a control that was never given items
    // keeps any index.
    if (it != items.end() && (index < -1 || index >= static_cast<int>(it->second.size())))
        index = -1;
    selections[ctl] = index;
}

void FakeView::message(const std::string& t)
{
    messages.push_back(t);
    if (onMessage) onMessage(t);
}

bool FakeView::ask(const std::string& t, const std::string& caption)
{
    questions.emplace_back(t, caption);
    // Runs before the queue is looked at, so the callback can still supply the answer.
    if (onAsk) onAsk(t);
    if (answers.empty()) return false;
    bool a = answers.front();
    answers.pop_front();
    return a;
}

std::optional<std::string> FakeView::chooseFile(const FileChoice& c)
{
    choices.push_back(c);
    if (files.empty()) return std::nullopt;
    auto f = files.front();
    files.pop_front();
    return f;
}

bool FakeView::runDialog(DialogId id)
{
    auto it = dialogs.find(id);
    // An empty handler is tested first because calling one would throw.
    return it != dialogs.end() && it->second && it->second();
}

void FakeView::showModeless(DialogId id, bool shown)
{
    if (shown)
        modeless.insert(id);
    else
        modeless.erase(id);
}

}  // namespace kvt::test
