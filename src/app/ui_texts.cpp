/*
 * Keeps source texts as dynamic properties on the widgets themselves and shows them through ui(),
 * so no separate list of translated widgets is needed. The setters store a property and then apply
 * whatever sources the widget holds; retranslate repeats that for a whole window.
 */
#include "app/ui_texts.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

#include "qtio/language.h"

namespace kvt {

namespace {

const char* const kText = "kvtSource";
const char* const kTitle = "kvtTitle";
const char* const kTip = "kvtTip";

void applyText(QWidget* w, const QString& t)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
}

QString source(QWidget* w, const char* name)
{
    // A property that is not set yields a null string, which apply takes as nothing to do.
    const QVariant v = w->property(name);
    return v.isValid() ? v.toString() : QString();
}

void apply(QWidget* w)
{
    if (const QString s = source(w, kText); !s.isNull()) applyText(w, ui(s.toUtf8().constData()));
    if (const QString s = source(w, kTitle); !s.isNull()) w->setWindowTitle(ui(s.toUtf8().constData()));
    if (const QString s = source(w, kTip); !s.isNull()) w->setToolTip(ui(s.toUtf8().constData()));
}

}  // namespace

QWidget* setSourced(QWidget* w, const char* s)
{
    w->setProperty(kText, QString::fromUtf8(s));
    apply(w);
    return w;
}

void setSourcedTitle(QWidget* w, const char* s)
{
    w->setProperty(kTitle, QString::fromUtf8(s));
    apply(w);
}

void setSourcedTip(QWidget* w, const char* s)
{
    w->setProperty(kTip, QString::fromUtf8(s));
    apply(w);
}

void dropSource(QWidget* w)
{
    // Setting an invalid QVariant removes the property; sources for title and tip stay.
    w->setProperty(kText, QVariant());
}

void retranslate(QWidget* window)
{
    apply(window);
    // findChildren goes through all levels but leaves out the window itself.
    for (QWidget* w : window->findChildren<QWidget*>()) apply(w);
}

}  // namespace kvt
