#pragma once
// Widgets whose text is a Chinese source text of the shell: they keep the
// source, so that a change of language can set them again.
#include <QWidget>

#include "base/texts.h"  // KVT_TR

namespace kvt {

// Sets the widget's text (a label's, a button's, a group box's title) from the
// source in the current language, and keeps the source.
QWidget* setSourced(QWidget* w, const char* source);
template <class W>
W* sourced(W* w, const char* source)
{
    setSourced(w, source);
    return w;
}
// The same for a window title and a tool tip.
void setSourcedTitle(QWidget* w, const char* source);
void setSourcedTip(QWidget* w, const char* source);
// Forgets the source: the core sets this widget's text from now on.
void dropSource(QWidget* w);

// Sets every kept text of the window and of its children again.
void retranslate(QWidget* window);

}  // namespace kvt
