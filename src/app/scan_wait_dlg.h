#pragma once
// CScanWaitDlg: the caption-less note shown while the bus is scanned.
#include <QDialog>

namespace kvt {

class CScanWaitDlg : public QDialog {
    Q_OBJECT
public:
    explicit CScanWaitDlg(QWidget* owner);

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace kvt
