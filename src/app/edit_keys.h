#pragma once
// The keys of undo and redo, the same on every platform: Qt's own bindings
// leave Ctrl+Y out on X11 and Ctrl+Shift+Z out elsewhere, while the panel's
// README and buttons name both.
#include <QKeySequence>
#include <QList>

namespace kvt {

QList<QKeySequence> undoKeys();
QList<QKeySequence> redoKeys();

// Makes every editable text field of the application redo its own typing on
// both redo keys (once; further calls do nothing). Without it Ctrl+Y in a
// table cell's editor on X11 would redo a table edit behind the operator's back.
void bindRedoKeysInTextFields();

// "Undo (Ctrl+Z)": a button's text with the keys of its action.
QString withKeys(const QString& text, const QList<QKeySequence>& keys);

}  // namespace kvt
