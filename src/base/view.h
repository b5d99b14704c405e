#pragma once
// The view seam: one per window or dialog, addressed by control number.
// The core decides; a view only shows and reports.
#include <optional>
#include <string>
#include <vector>

#include "base/control_ids.h"

namespace kvt {

struct FileChoice {
    bool save = false;
    std::string filter;       // e.g. "文本文档(*.sc1)|*.sc1||"
    std::string initialName;  // e.g. "*.sc1"
    bool appends = false;     // a file saved to is added to, not replaced: no overwrite question
};

class View {
public:
    virtual ~View() = default;

    virtual std::string text(int ctl) = 0;
    virtual void setText(int ctl, const std::string& text) = 0;
    // Adds to the end of a multi-line edit without re-setting what is there.
    virtual void appendText(int ctl, const std::string& text) = 0;
    // True when the operator typed into the control since the core last set it.
    virtual bool edited(int ctl) = 0;
    // Scrolls a multi-line edit so that the given line (0-based) is at the top.
    virtual void scrollTo(int ctl, int line) = 0;

    virtual void enable(int ctl, bool on) = 0;
    virtual bool isEnabled(int ctl) = 0;
    virtual void setChecked(int ctl, bool on) = 0;
    virtual bool isChecked(int ctl) = 0;
    virtual void setItems(int ctl, const std::vector<std::string>& items) = 0;
    virtual void setSelection(int ctl, int index) = 0;  // -1 clears it
    virtual int selection(int ctl) = 0;
    virtual void setFocus(int ctl) = 0;

    // Modal OK box; events keep flowing while it is open.
    virtual void message(const std::string& text) = 0;
    // Modal Yes/No question with No as the default button.
    virtual bool ask(const std::string& text, const std::string& caption) = 0;
    // The platform's file chooser; nothing when cancelled.
    virtual std::optional<std::string> chooseFile(const FileChoice& choice) = 0;
    // Shows a sub-dialog modally; true when it closed with OK.
    virtual bool runDialog(DialogId id) = 0;
    // Shows or removes a modeless window (the scan wait window).
    virtual void showModeless(DialogId id, bool shown) = 0;
    // Closes this window or dialog (result true = OK).
    virtual void close(bool ok) = 0;
    virtual void resize(int width, int height) = 0;
};

}  // namespace kvt
