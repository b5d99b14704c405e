/*
 * Supplies the editor that opens in a table cell, fills it from the model's edit value and writes
 * the result back. The column decides which editor is created, while filling and writing back look
 * only at the editor's widget type, so those two steps need no list of columns. An entry of a list
 * carries its number as item data, and that number, not the label on show, passes to and from the
 * model.
 */
#pragma once
// The program table's cell editors.
#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/program_table_model.h"
#include "base/texts.h"
#include "base/timing.h"

namespace kvt {

// Lists for the address, direction and speed; a line for the travel and the
// delay, whose text the core checks like the panel's fields.
class StepDelegate : public QStyledItemDelegate {
public:
    StepDelegate(ProgramTableModel* m, QObject* parent) : QStyledItemDelegate(parent), m_(m) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        switch (index.column()) {
        case ProgramTableModel::AddressColumn: {
            auto* c = new QComboBox(parent);
            // The label is hexadecimal, the data the plain number: address 10 shows as @A and is
            // kept as 10.
            for (int a = 1; a <= 15; ++a) c->addItem(QStringLiteral("@%1").arg(a, 0, 16).toUpper(), a);
            return c;
        }
        case ProgramTableModel::DirectionColumn: {
            auto* c = new QComboBox(parent);
            c->addItem(QString::fromLatin1(kDirectionRemote), 0);
            c->addItem(QString::fromLatin1(kDirectionLocal), 1);
            return c;
        }
        case ProgramTableModel::SpeedColumn: {
            auto* c = new QComboBox(parent);
            // The speed labels depend on the controller, so the address comes from the same row at
            // the moment the editor opens.
            const int address = index.siblingAtColumn(ProgramTableModel::AddressColumn)
                                    .data(Qt::EditRole)
                                    .toInt();
            for (int i = 1; i <= SpeedTable::kMaxIndex; ++i)
                c->addItem(QStringLiteral("%1  %2").arg(i).arg(m_->speedText(address, i)), i);
            return c;
        }
        case ProgramTableModel::TravelColumn:
        case ProgramTableModel::DelayColumn: return new QLineEdit(parent);
        default: return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QVariant v = index.data(Qt::EditRole);
        // findData gives -1 for a value that no entry carries; the first entry is selected then.
        if (auto* c = qobject_cast<QComboBox*>(editor))
            c->setCurrentIndex(std::max(0, c->findData(v.toInt())));
        else if (auto* e = qobject_cast<QLineEdit*>(editor))
            e->setText(v.toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        // The number goes out as decimal text, so setData gets a string from either kind of
        // editor.
        if (auto* c = qobject_cast<QComboBox*>(editor))
            model->setData(index, QString::number(c->currentData().toInt()), Qt::EditRole);
        else if (auto* e = qobject_cast<QLineEdit*>(editor))
            model->setData(index, e->text(), Qt::EditRole);
    }

private:
    // Not owned; it must outlive the delegate, which asks it for speed labels.
    ProgramTableModel* m_;
};

}  // namespace kvt
