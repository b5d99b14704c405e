/*
 * Lays out the pulse dialog as a grid of three bound edits over a row of three buttons; the
 * control numbers given to bound() and button() tie each widget to the logic object.
 */
#include "app/pulse_dlg.h"

#include "app/ui_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kvt {

CPulseDlg::CPulseDlg(PulseSetDialog& logic, QWidget* parent)
    : LogicDialog(logic, KVT_TR("脉冲设置"), parent)
{
    buildWidgets();
}

void CPulseDlg::buildWidgets()
{
    auto edit = [this](int ctl) { return bound(ctl, new QLineEdit); };

    auto* fields = new QGridLayout;
    fields->addWidget(sourced(new QLabel, KVT_TR("高电平")), 0, 0);
    fields->addWidget(edit(PulseHighEdit), 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("ms")), 0, 2);
    fields->addWidget(sourced(new QLabel, KVT_TR("低电平")), 1, 0);
    fields->addWidget(edit(PulseLowEdit), 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("ms")), 1, 2);
    fields->addWidget(sourced(new QLabel, KVT_TR("脉冲次数")), 2, 0);
    fields->addWidget(edit(PulseCountEdit), 2, 1);

    auto* start = button(PulseStartButton, KVT_TR("输出脉冲"));
    // Enter in one of the edits presses this button, so typed values can be sent without the
    // mouse.
    start->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start);
    buttons->addWidget(button(PulseDefaultsButton, KVT_TR("默认设置")));
    buttons->addWidget(button(IdCancel, KVT_TR("退出")));

    // Made on the dialog itself, this layout gives the parentless labels and edits above their
    // parent once their grid is added.
    auto* top = new QVBoxLayout(this);
    top->addLayout(fields);
    top->addLayout(buttons);
}

}  // namespace kvt
