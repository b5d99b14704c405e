#pragma once
// CAboutDlg: product name, version and the OK button.
#include <QDialog>

namespace kvt {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace kvt
