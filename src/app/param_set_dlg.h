#pragma once
// CParamSetDlg: the device parameter dialog (140). It builds the widgets and
// forwards the lists, 默认设置, 保存 and 退出 to the core's dialog logic,
// which decides and writes back through this dialog's view.
#include "app/logic_dialog.h"
#include "stage/param_set_dialog.h"

namespace kvt {

class CParamSetDlg : public LogicDialog<ParamSetDialog> {
public:
    explicit CParamSetDlg(ParamSetDialog& logic, QWidget* parent = nullptr);

private:
    void buildWidgets();
};

}  // namespace kvt
