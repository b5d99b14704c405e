#pragma once
// LogicDialog: what the sub-dialogs share. The widgets are the dialog's own;
// every decision is the core's dialog logic, which writes back through view().
// Operator events reach the logic through the view's forward(), so that a port
// error is shown, never thrown through Qt.
#include <QDialog>
#include <QPushButton>

#include "app/qt_view.h"
#include "app/ui_texts.h"

namespace kvt {

template <class Logic>
class LogicDialog : public QDialog {
public:
    QtView& view() { return view_; }

protected:
    // The dialog lives as long as the main window that owns the logic.
    LogicDialog(Logic& logic, const char* title, QWidget* parent) : QDialog(parent), logic_(logic)
    {
        setSourcedTitle(this, title);
        logic_.setView(&view_);
    }

    // A control that the logic reads and writes by its number.
    template <class W>
    W* bound(int ctl, W* w)
    {
        view_.bind(ctl, w);
        return w;
    }
    // One whose `signal` the logic hears of as well.
    template <class W, class Signal>
    W* forwarded(int ctl, W* w, Signal signal)
    {
        connect(bound(ctl, w), signal, this,
                [this, ctl] { view_.forward([&] { logic_.onCommand(ctl); }); });
        return w;
    }
    QPushButton* button(int ctl, const char* text)
    {
        return forwarded(ctl, sourced(new QPushButton, text), &QPushButton::clicked);
    }

    Logic& logic_;
    QtView view_{this};
};

}  // namespace kvt
