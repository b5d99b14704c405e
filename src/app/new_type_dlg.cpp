/*
 * Lays out the form in which a custom stage is described and ties the widgets that take or show
 * values to control ids. The constructor runs buildWidgets() once, and nothing here computes or
 * checks a value. Typing, choosing a kind and pressing a button go out under an id, and results
 * come back to widgets by the same ids.
 */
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

CNewTypeDlg::CNewTypeDlg(CustomStage& logic, QWidget* parent)
    : LogicDialog(logic, KVT_TR("自定义平台"), parent)
{
    buildWidgets();
}

void CNewTypeDlg::buildWidgets()
{
    // textEdited fires for the user's typing but not for setText(), so a value written into a
    // field by code does not come back as an edit.
    auto edit = [this](int ctl) { return forwarded(ctl, new QLineEdit, &QLineEdit::textEdited); };

    auto* kindBox = sourced(new QGroupBox, KVT_TR("平台选择"));
    auto* kindRow = new QHBoxLayout(kindBox);
    auto* kindList = forwarded(CustomKindList, new QComboBox, &QComboBox::activated);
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
    // Bound without a signal and disabled: it can be filled through its id, but the user cannot
    // type into it.
    auto* microsteps = bound(CustomMicrostepsEdit, new QLineEdit);
    microsteps->setEnabled(false);
    params->addWidget(microsteps, 2, 1);
    params->addWidget(sourced(new QLabel, KVT_TR("传动比:")), 3, 0);
    params->addWidget(edit(CustomGearRatioEdit), 3, 1);

    auto* formulaBox = sourced(new QGroupBox, KVT_TR("计算公式"));
    auto* formula = new QGridLayout(formulaBox);
    // Starts empty and is filled through its id; wrapping lets a long formula grow downwards
    // instead of widening the dialog.
    auto* formulaText = bound(CustomFormulaLabel, sourced(new QLabel, ""));
    formulaText->setWordWrap(true);
    formula->addWidget(formulaText, 0, 0, 1, 2);
    formula->addWidget(bound(CustomStepValueLabel, sourced(new QLabel, KVT_TR("单步位移:"))), 1, 0);
    formula->addWidget(edit(CustomStepValueEdit), 1, 1);
    formula->addWidget(sourced(new QLabel, KVT_TR("单位:")), 2, 0);
    formula->addWidget(edit(CustomUnitEdit), 2, 1);

    // Neither button is connected to accept() or reject() here. A click goes out by id like an
    // edit, which leaves the logic free to refuse an OK.
    auto* okButton = forwarded(IdOk, new QPushButton(QStringLiteral("OK")), &QPushButton::clicked);
    auto* cancelButton =
        forwarded(IdCancel, new QPushButton(QStringLiteral("Cancel")), &QPushButton::clicked);
    okButton->setDefault(true);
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
