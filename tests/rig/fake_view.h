#pragma once
// A view that records what the core shows and answers from a script.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/view.h"

namespace kvt::test {

class FakeView : public View {
public:
    // What the operator does.
    void type(int ctl, const std::string& t)
    {
        texts[ctl] = t;
        editedSet.insert(ctl);
    }
    void select(int ctl, int index) { selections[ctl] = index; }

    // Script for boxes and choosers.
    std::deque<bool> answers;                        // Yes/No; No when empty
    std::deque<std::optional<std::string>> files;    // chooser results; cancel when empty
    std::map<int, std::function<bool()>> dialogs;    // modal sub-dialogs; Cancel when absent
    std::function<void(const std::string&)> onMessage;  // runs while a box is open
    std::function<void(const std::string&)> onAsk;      // runs while a question is open

    // What the core showed.
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, std::string>> questions;
    std::vector<FileChoice> choices;
    std::map<int, std::string> texts;
    std::map<int, bool> enabled;
    std::map<int, bool> checked;
    std::map<int, std::vector<std::string>> items;
    std::map<int, int> selections;
    std::set<int> editedSet;
    std::set<int> modeless;
    int focus = 0;
    int width = 0, height = 0;
    int scrollLine = 0;
    int setTextCount = 0;  // whole-text writes to the log
    bool closed = false;

    std::string lastMessage() const { return messages.empty() ? "" : messages.back(); }
    bool on(int ctl) const
    {
        auto it = enabled.find(ctl);
        return it == enabled.end() || it->second;
    }

    // View
    std::string text(int ctl) override { return texts[ctl]; }
    void setText(int ctl, const std::string& t) override;
    void appendText(int ctl, const std::string& t) override
    {
        texts[ctl] += t;
        editedSet.erase(ctl);
    }
    bool edited(int ctl) override { return editedSet.count(ctl) != 0; }
    void scrollTo(int, int line) override { scrollLine = line; }
    void enable(int ctl, bool v) override { enabled[ctl] = v; }
    bool isEnabled(int ctl) override { return on(ctl); }
    void setChecked(int ctl, bool v) override { checked[ctl] = v; }
    bool isChecked(int ctl) override { return checked[ctl]; }
    void setItems(int ctl, const std::vector<std::string>& v) override
    {
        items[ctl] = v;
        selections[ctl] = -1;
    }
    void setSelection(int ctl, int index) override;
    int selection(int ctl) override
    {
        auto it = selections.find(ctl);
        return it == selections.end() ? -1 : it->second;
    }
    void setFocus(int ctl) override { focus = ctl; }
    void message(const std::string& t) override;
    bool ask(const std::string& t, const std::string& caption) override;
    std::optional<std::string> chooseFile(const FileChoice& c) override;
    bool runDialog(DialogId id) override;
    void showModeless(DialogId id, bool shown) override;
    void close(bool) override { closed = true; }
    void resize(int w, int h) override
    {
        width = w;
        height = h;
    }
};

}  // namespace kvt::test
