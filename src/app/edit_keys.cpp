/*
 * Fixes the key sequences of undo and redo, and makes text fields answer the redo ones themselves.
 * One event filter on the application object looks at key events before the widgets do and
 * compares them with redoKeys(), so a key added there works in text fields too. withKeys() puts
 * such a list into a button's text.
 */
#include "app/edit_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace kvt {

namespace {

// Claims the redo keys for a focused, editable text field before any window
// shortcut sees them, then redoes in that field.
class TextFieldRedo : public QObject {
public:
    using QObject::QObject;

    // Qt sends ShortcutOverride first: accepting it keeps the shortcut from firing, and the key
    // then comes as a KeyPress. The redo waits for that second event, or one stroke would redo
    // twice.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        // Other modifier bits, such as the keypad's, are dropped because they would make the
        // comparison fail.
        const Qt::KeyboardModifiers mods =
            k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (!redoKeys().contains(QKeySequence(QKeyCombination(mods, Qt::Key(k->key()))))) return false;
        const bool press = e->type() == QEvent::KeyPress;
        if (auto* l = qobject_cast<QLineEdit*>(o); l && !l->isReadOnly()) {
            if (press) l->redo();
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(o); p && !p->isReadOnly() && p->isUndoRedoEnabled()) {
            if (press) p->redo();
        } else if (auto* t = qobject_cast<QTextEdit*>(o); t && !t->isReadOnly() && t->isUndoRedoEnabled()) {
            if (press) t->redo();
        } else {
            // A read-only field or another widget lets the event pass, so a window shortcut can
            // still take it.
            return false;
        }
        e->accept();
        return true;
    }
};

}  // namespace

QList<QKeySequence> undoKeys()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_Z)};
}

QList<QKeySequence> redoKeys()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
}

void bindRedoKeysInTextFields()
{
    // The application owns the filter; the QPointer turns null when it is deleted.
    static QPointer<TextFieldRedo> filter;
    if (filter || !qApp) return;
    filter = new TextFieldRedo(qApp);
    qApp->installEventFilter(filter);
}

QString withKeys(const QString& text, const QList<QKeySequence>& keys)
{
    if (keys.isEmpty()) return text;
    QStringList names;
    for (const QKeySequence& k : keys) names << k.toString(QKeySequence::NativeText);
    // Two keys give "Redo (Ctrl+Y, Ctrl+Shift+Z)".
    return QStringLiteral("%1 (%2)").arg(text, names.join(QStringLiteral(", ")));
}

}  // namespace kvt
