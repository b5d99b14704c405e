/*
 * Builds the form for the device's settings as four boxes over a row of buttons, once, from the
 * constructor. Widgets fall into two kinds: those that report a user's action at once under their
 * control id, and those that are merely bound to an id, so that their state can be read or set
 * when it is needed. No value is checked or stored here.
 */
#include "app/param_set_dlg.h"

#include "app/ui_texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvt {

CParamSetDlg::CParamSetDlg(ParamSetDialog& logic, QWidget* parent)
    : LogicDialog(logic, KVT_TR("设置"), parent)
{
    buildWidgets();
}

void CParamSetDlg::buildWidgets()
{
    // With `acts` the list reports each choice as it is made; without it the list is just bound,
    // and picking an address or a decay mode sends nothing. activated fires for the user's choice,
    // not for setCurrentIndex(), so filling a list from code does not look like a choice.
    auto list = [this](int ctl, bool acts) {
        auto* c = new QComboBox;
        return acts ? forwarded(ctl, c, &QComboBox::activated) : bound(ctl, c);
    };
    // Check boxes are bound with no signal, so a tick changes nothing beyond the box until its
    // state is read through the id.
    auto check = [this](int ctl, const char* text) {
        return bound(ctl, sourced(new QCheckBox, text));
    };

    auto* motionBox = sourced(new QGroupBox, KVT_TR("移动参数"));
    auto* motion = new QGridLayout(motionBox);
    auto* stepFactor = bound(ParamStepFactorEdit, new QLineEdit);
    motion->addWidget(sourced(new QLabel, KVT_TR("启动爬坡率:")), 0, 0);
    motion->addWidget(stepFactor, 0, 1);
    motion->addWidget(new QLabel(QStringLiteral("(1-255)")), 0, 2);
    motion->addWidget(sourced(new QLabel, KVT_TR("单步精度:")), 1, 0);
    motion->addWidget(list(ParamMicrostepList, true), 1, 1);
    // Read-only rather than disabled: the text can still be selected and copied, and setText()
    // still works on it.
    auto* microsteps = bound(ParamMicrostepsEdit, new QLineEdit);
    microsteps->setReadOnly(true);
    motion->addWidget(sourced(new QLabel, KVT_TR("精度细分:")), 2, 0);
    motion->addWidget(microsteps, 2, 1);
    motion->addWidget(sourced(new QLabel, KVT_TR("启动速度:")), 3, 0);
    motion->addWidget(list(ParamStartSpeedList, true), 3, 1);
    motion->addWidget(sourced(new QLabel, KVT_TR("按键速度:")), 4, 0);
    motion->addWidget(list(ParamKeySpeedList, true), 4, 1);

    auto* deviceBox = sourced(new QGroupBox, KVT_TR("设备参数"));
    auto* device = new QGridLayout(deviceBox);
    device->addWidget(sourced(new QLabel, KVT_TR("设备地址:")), 0, 0);
    device->addWidget(list(ParamAddressList, false), 0, 1);
    device->addWidget(sourced(new QLabel, KVT_TR("衰减方式:")), 1, 0);
    device->addWidget(list(ParamDecayList, false), 1, 1);
    device->addWidget(sourced(new QLabel, KVT_TR("返回参数:")), 2, 0);
    device->addWidget(check(ParamReturnCheck, ""), 2, 1);
    device->addWidget(sourced(new QLabel, KVT_TR("光栅尺:")), 3, 0);

    auto* inputBox = sourced(new QGroupBox, KVT_TR("输入控制功能"));
    auto* input = new QVBoxLayout(inputBox);
    input->addWidget(check(ParamControlInputCheck, KVT_TR("允许控制输入")));
    input->addWidget(sourced(new QLabel, KVT_TR("输入功能选择:")));
    // The group is exclusive by default, so checking one radio clears the others. It does not own
    // the buttons; they become children of inputBox through its layout.
    auto* radios = new QButtonGroup(this);
    const std::pair<int, const char*> radioTexts[] = {{ParamInputRadio0, KVT_TR("返回开关消息")},
                                                      {ParamInputRadio1, KVT_TR("R方向停止")},
                                                      {ParamInputRadio2, KVT_TR("L方向停止")},
                                                      {ParamInputRadio3, KVT_TR("执行G命令")}};
    // The array order is the order on screen; each id stays paired with its text, so rows can be
    // moved without mixing them up.
    for (const auto& [ctl, t] : radioTexts) {
        auto* r = bound(ctl, sourced(new QRadioButton, t));
        radios->addButton(r);
        input->addWidget(r);
    }

    auto* pulseBox = sourced(new QGroupBox, KVT_TR("定时脉冲输出"));
    auto* pulse = new QVBoxLayout(pulseBox);
    pulse->addWidget(check(ParamPulseOutputCheck, KVT_TR("允许脉冲输出")));

    auto* okButton = button(IdOk, KVT_TR("保存"));
    okButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(ParamDefaultsButton, KVT_TR("默认设置")));
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(button(IdCancel, KVT_TR("退出")));

    auto* grid = new QGridLayout;
    grid->addWidget(motionBox, 0, 0);
    grid->addWidget(deviceBox, 0, 1);
    grid->addWidget(inputBox, 1, 0);
    grid->addWidget(pulseBox, 1, 1);
    // The boxes were made without a parent. Adding the grid to this layout, which is installed on
    // the dialog, makes them its children, and they are deleted with it.
    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
}

}  // namespace kvt
