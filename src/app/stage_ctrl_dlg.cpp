#include "app/stage_ctrl_dlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvt {

CStageCtrlDlg::CStageCtrlDlg(const Options& options, QWidget* parent)
    : QDialog(parent), profile_(options.profilePath)
{
    setWindowTitle(QString::fromUtf8(kProductName));
    comm_.addExtraNames(options.extraPorts);
    core_ = std::make_unique<StageCtrl>(comm_, clock_, view_, profile_);
    comm_.onBytes = [this](const std::uint8_t* d, std::size_t n) { core_->onReceive(d, n); };
    clock_.onTimer = [this](int id) { core_->onTimer(id); };
    buildWindow();
    core_->onInit();
}

CStageCtrlDlg::~CStageCtrlDlg()
{
    if (!destroyed_) {
        destroyed_ = true;
        core_->onDestroy();
        profile_.sync();
    }
}

void CStageCtrlDlg::wire(int ctl, QWidget* w)
{
    view_.bind(ctl, w);
    if (auto* b = qobject_cast<QPushButton*>(w))
        connect(b, &QPushButton::clicked, this, [this, ctl] { core_->onCommand(ctl); });
    else if (auto* c = qobject_cast<QComboBox*>(w))
        connect(c, &QComboBox::activated, this, [this, ctl] { core_->onCommand(ctl); });
}

void CStageCtrlDlg::buildWindow()
{
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* portBox = new QGroupBox(QStringLiteral("COM 口选择"));
    auto* portRow = new QHBoxLayout(portBox);
    auto* portList = new QComboBox;
    portList->setMinimumWidth(120);
    auto* connectButton = new QPushButton(QString::fromUtf8(kConnectCaption));
    portRow->addWidget(portList);
    portRow->addWidget(connectButton);
    left->addWidget(portBox);
    left->addStretch();
    auto* log = new QPlainTextEdit;
    top->addLayout(left);
    top->addWidget(log, 1);

    wire(PortList, portList);
    wire(ConnectButton, connectButton);
    wire(LogEdit, log);
}

void CStageCtrlDlg::keyPressEvent(QKeyEvent* e)
{
    // Escape never closes the window.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void CStageCtrlDlg::done(int r)
{
    if (!destroyed_) {
        destroyed_ = true;
        core_->onDestroy();
        profile_.sync();
    }
    QDialog::done(r);
}

}  // namespace kvt
