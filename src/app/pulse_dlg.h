#pragma once
// CPulseDlg: the pulse dialog (145). It builds the widgets and forwards
// 输出脉冲, 默认设置 and 退出 to the core's pulse dialog logic.
#include <QDialog>

#include "app/qt_view.h"
#include "stage/pulse_dialog.h"

namespace kvt {

class CPulseDlg : public QDialog {
public:
    explicit CPulseDlg(PulseSetDialog& logic, QWidget* parent = nullptr);

    QtView& view() { return view_; }

private:
    void buildWidgets();

    PulseSetDialog& logic_;
    QtView view_{this};
};

}  // namespace kvt
