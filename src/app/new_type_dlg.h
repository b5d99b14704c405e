#pragma once
// CNewTypeDlg: the custom stage dialog (146). It builds the widgets of the
// layout and forwards every edit, the kind list, OK and Cancel to the core's
// custom stage, which decides and writes back through this dialog's view.
#include "app/logic_dialog.h"
#include "stage/custom_stage.h"

namespace kvt {

class CNewTypeDlg : public LogicDialog<CustomStage> {
    Q_OBJECT
public:
    explicit CNewTypeDlg(CustomStage& logic, QWidget* parent = nullptr);

private:
    void buildWidgets();
};

}  // namespace kvt
