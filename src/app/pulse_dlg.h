#pragma once
// CPulseDlg: the pulse dialog (145). It builds the widgets and forwards
// 输出脉冲, 默认设置 and 退出 to the core's pulse dialog logic.
#include "app/logic_dialog.h"
#include "stage/pulse_dialog.h"

namespace kvt {

class CPulseDlg : public LogicDialog<PulseSetDialog> {
public:
    explicit CPulseDlg(PulseSetDialog& logic, QWidget* parent = nullptr);

private:
    void buildWidgets();
};

}  // namespace kvt
