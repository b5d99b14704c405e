#pragma once
// The view seam over Qt widgets: control numbers map to widgets, and each
// operation does what that kind of widget can do. Shared by every window.
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "base/view.h"

class QWidget;

namespace kvt {

QString qs(const std::string& s);
std::string ss(const QString& s);

class QtView : public View {
public:
    explicit QtView(QWidget* window) : window_(window) { showFilter_.view = this; }

    void bind(int ctl, QWidget* w) { widgets_[ctl] = w; }
    QWidget* widget(int ctl) const;
    // Sub-dialogs that runDialog shows, by dialog number.
    void bindDialog(DialogId id, QDialog* d) { dialogs_[id] = d; }
    void bindModeless(DialogId id, QWidget* w) { modeless_[id] = w; }
    // Boxes and file choosers that come up while this window of the view's
    // own is the active one belong to it.
    void shareBoxes(QWidget* window) { sharing_.push_back(window); }
    // A list whose items the operator reads under other names than the
    // core's: the core still chooses by index and reads its own names.
    void labelItems(int ctl, std::function<QString(const std::string&)> label) { labels_[ctl] = std::move(label); }
    // The language changed: the labels again.
    void relabel();

    // A sub-dialog's events reach the core through the owner's guard, as the
    // main window's do: a port error is shown, never thrown through Qt.
    std::function<void(const std::function<void()>&)> guard;
    void forward(const std::function<void()>& event) { guard ? guard(event) : event(); }

    std::string text(int ctl) override;
    void setText(int ctl, const std::string& text) override;
    void appendText(int ctl, const std::string& text) override;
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
    void message(const std::string& text) override;
    bool ask(const std::string& text, const std::string& caption) override;
    std::optional<std::string> chooseFile(const FileChoice& choice) override;
    bool runDialog(DialogId id) override;
    void showModeless(DialogId id, bool shown) override;
    void close(bool ok) override;
    void resize(int width, int height) override;

private:
    // Hidden multi-line edits get their text when they are shown.
    struct ShowFilter : QObject {
        QtView* view = nullptr;
        std::map<QObject*, int> pending;
        bool eventFilter(QObject* o, QEvent* e) override;
    };
    QWidget* owner() const;

    QWidget* window_;
    std::vector<QPointer<QWidget>> sharing_;
    std::map<int, std::string> unshown_;
    ShowFilter showFilter_;
    std::map<int, QWidget*> widgets_;
    std::map<int, QDialog*> dialogs_;
    std::map<int, QWidget*> modeless_;
    std::map<int, std::function<QString(const std::string&)>> labels_;
};

}  // namespace kvt
