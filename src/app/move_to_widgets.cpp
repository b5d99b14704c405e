// The target field and 移动到 beside the position, and the key pair that jogs.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>

#include "app/stage_ctrl_dlg.h"
#include "app/ui_texts.h"

namespace kvt {

namespace {

// Keys typed there belong to the text, not to the stage.
bool editingText(QWidget* w)
{
    if (!w) return false;
    if (auto* e = qobject_cast<QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return !e->isReadOnly();
    if (auto* e = qobject_cast<QTextEdit*>(w)) return !e->isReadOnly();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->isEditable();
    if (qobject_cast<QAbstractSpinBox*>(w)) return true;
    // A cell being edited has its editor inside the view.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p)) return true;
    return false;
}

}  // namespace

void CStageCtrlDlg::addMoveTo(QGridLayout* grid, int row)
{
    auto* target = new QLineEdit;
    target->setMinimumWidth(40);
    auto* go = sourced(new QPushButton, KVT_TR("移动到"));
    go->setMinimumWidth(0);
    setSourcedTip(target, KVT_TR("目标位置，单位与行程相同"));
    grid->addWidget(sourced(new QLabel, KVT_TR("目标:")), row, 0);
    grid->addWidget(target, row, 1, 1, 2);
    grid->addWidget(go, row, 3);
    wire(MoveToEdit, target);
    wire(MoveToButton, go);
    // Enter in the field moves, when the button could be clicked.
    connect(target, &QLineEdit::returnPressed, go, [go] {
        if (go->isEnabled()) go->click();
    });
}

void CStageCtrlDlg::addJogKeys()
{
    auto* jog = qobject_cast<QPushButton*>(view_.widget(JogButton));
    setSourcedTip(jog, KVT_TR("Ctrl+→ 向REMOTE方向、Ctrl+← 向LOCAL方向点动一次（行程为面板上的行程）"));
    const struct {
        Qt::Key key;
        int ctl;
    } keys[] = {{Qt::Key_Right, JogForwardKey}, {Qt::Key_Left, JogBackwardKey}};
    for (const auto& k : keys) {
        auto* s = new QShortcut(QKeySequence(Qt::CTRL | k.key), this);
        s->setContext(Qt::WindowShortcut);
        s->setAutoRepeat(false);  // one move a press, however long it is held
        const int ctl = k.ctl;
        connect(s, &QShortcut::activated, this, [this, jog, ctl] {
            if (!jog->isEnabled() || editingText(QApplication::focusWidget())) return;
            if (const std::string held = service_.busyFor(ctl); !held.empty())
                return core_->message(fill(kLineHeldByClient, held));
            core_->onCommand(ctl);
        });
    }
}

}  // namespace kvt
