#pragma once
// The named positions (位置点): the list with each address's saved position,
// saving the positions the panel keeps under a name, going to one, a "go to"
// into the program table, rename, delete, export and import. Every decision
// is the core's MarkDesk; this only shows its list and forwards the clicks.
#include <QDialog>
#include <functional>
#include <map>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace kvt {

class StageCtrl;
class CStageCtrlDlg;

class MarksDialog : public QDialog {
    Q_OBJECT
public:
    // `insert`: a "go to" of that name into the program table at its selected row.
    MarksDialog(StageCtrl& core, std::function<void(const std::string&)> insert, QWidget* parent);

    QWidget* widget(int ctl) const;
    // The list and the addresses offered, as the core keeps them now.
    void refresh();
    // The name of the selected row; empty when none.
    std::string chosen() const;
    void choose(const std::string& name);

    void save();
    void goTo();
    void insert();
    void rename(const std::string& to);
    void remove();
    void exportTo(const std::string& path);
    void importFrom(const std::string& path);

protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void said(const std::string& line);
    void follow();

    StageCtrl& core_;
    std::function<void(const std::string&)> insert_;
    std::map<int, QWidget*> widgets_;
    QTableWidget* table_;
    QLineEdit* name_;
    QListWidget* addresses_;
    QLabel* note_;
    std::string shown_;  // what the list and the addresses show, to follow changes
};

// The main window's "位置点…" button: opens the dialog (made once).
QPushButton* marksButton(CStageCtrlDlg& window);

}  // namespace kvt
