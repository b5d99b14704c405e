#pragma once
// CNewTypeDlg: the custom stage dialog (146). It builds the widgets of the
// layout and forwards every edit, the kind list, OK and Cancel to the core's
// custom stage, which decides and writes back through this dialog's view.
#include <QDialog>

#include "app/qt_view.h"
#include "stage/custom_stage.h"

namespace kvt {

class CNewTypeDlg : public QDialog {
    Q_OBJECT
public:
    // The dialog lives as long as the main window that owns the logic.
    explicit CNewTypeDlg(CustomStage& logic, QWidget* parent = nullptr);

    QtView& view() { return view_; }

private:
    void buildWidgets();

    CustomStage& logic_;
    QtView view_{this};
};

}  // namespace kvt
