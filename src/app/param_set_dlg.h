#pragma once
// CParamSetDlg: the device parameter dialog (140). It builds the widgets and
// forwards the lists, 默认设置, 保存 and 退出 to the core's dialog logic,
// which decides and writes back through this dialog's view.
#include <QDialog>

#include "app/qt_view.h"
#include "stage/param_set_dialog.h"

namespace kvt {

class CParamSetDlg : public QDialog {
public:
    // The dialog lives as long as the main window that owns the logic.
    explicit CParamSetDlg(ParamSetDialog& logic, QWidget* parent = nullptr);

    QtView& view() { return view_; }

private:
    void buildWidgets();

    ParamSetDialog& logic_;
    QtView view_{this};
};

}  // namespace kvt
