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

#include "serving/output.h"
#include "base/view.h"

namespace kvt::cli {

class ConsoleView : public View {
public:
    ConsoleView(Output& out, bool yes) : out_(out), yes_(yes) {}

    // The file chooser's answer.
    std::optional<std::string> file;
    // Sub-dialogs: true when the dialog closed with OK.
    std::map<int, std::function<bool()>> dialogs;

    // The window behind it: the fields are the window's, and so are boxes,
    // questions and dialogs, except while `answering` (a served client's
    // command runs), when they are this console's.
    void showIn(View* window) { window_ = window; }
    void setAnswering(bool on) { answering_ = on; }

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
    bool edited(int ctl) override;
    void scrollTo(int ctl, int line) override;
    void enable(int ctl, bool on) override;
    bool isEnabled(int ctl) override;
    void setChecked(int ctl, bool on) override;
    bool isChecked(int ctl) override;
    void setItems(int ctl, const std::vector<std::string>& items) override;
    void setSelection(int ctl, int index) override;
    int selection(int ctl) override;
    void setFocus(int ctl) override;
    void message(const std::string& t) override;
    bool ask(const std::string& t, const std::string& caption) override;
    std::optional<std::string> chooseFile(const FileChoice& c) override;
    bool runDialog(DialogId id) override;
    void showModeless(DialogId id, bool shown) override;
    void close(bool ok) override;
    void resize(int w, int h) override;

private:
    // The window takes it: not a served client's command.
    bool windows() const { return window_ && !answering_; }

    View* window_ = nullptr;
    bool answering_ = false;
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
