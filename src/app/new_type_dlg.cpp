#include "app/new_type_dlg.h"

#include "app/ui_texts.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvt {

CNewTypeDlg::CNewTypeDlg(CustomStage& logic, QWidget* parent) : QDialog(parent), logic_(logic)
{
    setSourcedTitle(this, KVT_TR("自定义平台"));
    buildWidgets();
    logic_.setView(&view_);
}

void CNewTypeDlg::buildWidgets()
{
    auto edit = [this](int ctl) {
        auto* e = new QLineEdit;
        view_.bind(ctl, e);
        connect(e, &QLineEdit::textEdited, this,
                [this, ctl] { view_.forward([&] { logic_.onCommand(ctl); }); });
        return e;
    };
    auto label = [this](int ctl, const char* text) {
        auto* l = sourced(new QLabel, text);
        view_.bind(ctl, l);
        return l;
    };

    auto* kindBox = sourced(new QGroupBox, KVT_TR("平台选择"));
    auto* kindRow = new QHBoxLayout(kindBox);
    auto* kindList = new QComboBox;
    view_.bind(CustomKindList, kindList);
    connect(kindList, &QComboBox::activated, this,
            [this] { view_.forward([&] { logic_.onCommand(CustomKindList); }); });
    kindRow->addWidget(sourced(new QLabel, KVT_TR("类型:")));
    kindRow->addWidget(kindList, 1);

    auto* paramBox = sourced(new QGroupBox, KVT_TR("参数设置"));
    auto* params = new QGridLayout(paramBox);
    params->addWidget(sourced(new QLabel, KVT_TR("步距角:")), 0, 0);
    params->addWidget(edit(CustomStepAngleEdit), 0, 1);
    params->addWidget(sourced(new QLabel, KVT_TR("丝杠导程:")), 1, 0);
    params->addWidget(edit(CustomLeadEdit), 1, 1);
    params->addWidget(new QLabel(QStringLiteral("mm")), 1, 2);
    params->addWidget(sourced(new QLabel, KVT_TR("细分数:")), 2, 0);
    auto* microsteps = new QLineEdit;
    microsteps->setEnabled(false);
    view_.bind(CustomMicrostepsEdit, microsteps);
    params->addWidget(microsteps, 2, 1);
    params->addWidget(sourced(new QLabel, KVT_TR("传动比:")), 3, 0);
    params->addWidget(edit(CustomGearRatioEdit), 3, 1);

    auto* formulaBox = sourced(new QGroupBox, KVT_TR("计算公式"));
    auto* formula = new QGridLayout(formulaBox);
    auto* formulaText = label(CustomFormulaLabel, "");
    formulaText->setWordWrap(true);
    formula->addWidget(formulaText, 0, 0, 1, 2);
    formula->addWidget(label(CustomStepValueLabel, KVT_TR("单步位移:")), 1, 0);
    formula->addWidget(edit(CustomStepValueEdit), 1, 1);
    formula->addWidget(sourced(new QLabel, KVT_TR("单位:")), 2, 0);
    formula->addWidget(edit(CustomUnitEdit), 2, 1);

    auto* okButton = new QPushButton(QStringLiteral("OK"));
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"));
    okButton->setDefault(true);
    view_.bind(IdOk, okButton);
    view_.bind(IdCancel, cancelButton);
    connect(okButton, &QPushButton::clicked, this,
            [this] { view_.forward([&] { logic_.onCommand(IdOk); }); });
    connect(cancelButton, &QPushButton::clicked, this,
            [this] { view_.forward([&] { logic_.onCommand(IdCancel); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto* top = new QVBoxLayout(this);
    top->addWidget(kindBox);
    top->addWidget(paramBox);
    top->addWidget(formulaBox);
    top->addLayout(buttons);
}

}  // namespace kvt
