#pragma once
// A view without a window: it keeps what the core sets, prints each message
// box and question on the console, answers questions with a fixed answer and
// answers sub-dialogs through the function the command gives for each. One
// serves the main window, one each sub-dialog.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/output.h"
#include "base/view.h"

namespace kvt::cli {

class ConsoleView : public View {
public:
    ConsoleView(Output& out, bool yes) : out_(out), yes_(yes) {}

    // The file chooser's answer.
    std::optional<std::string> file;
    // Sub-dialogs: true when the dialog closed with OK.
    std::map<int, std::function<bool()>> dialogs;

    // A served client's own answer to questions.
    void setYes(bool yes) { yes_ = yes; }
    // Every message box, as it is shown (a served client's watch).
    std::function<void(const std::string&)> onMessage;

    // Every message box shown, in order.
    std::vector<std::string> messages;
    // close() of a dialog view: set when the dialog logic closed it.
    std::optional<bool> closedWith;

    // What the operator does. False when the control is disabled or the list
    // has no such item (nothing changes then).
    bool type(int ctl, const std::string& t);
    bool choose(int ctl, int index);
    bool check(int ctl, bool on);
    std::size_t itemCount(int ctl) const;
    std::vector<std::string> items(int ctl) const;

    // View
    std::string text(int ctl) override;
    void setText(int ctl, const std::string& t) override;
    void appendText(int ctl, const std::string&) override;
    bool edited(int ctl) override { return edited_.count(ctl) != 0; }
    void scrollTo(int, int) override {}
    void enable(int ctl, bool on) override { enabled_[ctl] = on; }
    bool isEnabled(int ctl) override;
    void setChecked(int ctl, bool on) override { checked_[ctl] = on; }
    bool isChecked(int ctl) override { return checked_[ctl]; }
    void setItems(int ctl, const std::vector<std::string>& items) override;
    void setSelection(int ctl, int index) override;
    int selection(int ctl) override;
    void setFocus(int) override {}
    void message(const std::string& t) override;
    bool ask(const std::string& t, const std::string& caption) override;
    std::optional<std::string> chooseFile(const FileChoice&) override { return file; }
    bool runDialog(DialogId id) override;
    void showModeless(DialogId, bool) override {}
    void close(bool ok) override { closedWith = ok; }
    void resize(int, int) override {}

private:
    Output& out_;
    bool yes_;
    std::map<int, std::string> texts_;
    std::set<int> edited_;
    std::map<int, bool> enabled_;
    std::map<int, bool> checked_;
    std::map<int, std::vector<std::string>> items_;
    std::map<int, int> selections_;
};

}  // namespace kvt::cli
