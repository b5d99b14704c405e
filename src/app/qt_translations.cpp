#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include "qtio/language.h"

namespace kvt {

void installQtTranslations(QCoreApplication& app)
{
    static QPointer<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    // Qt's own texts are English already.
    if (currentLanguage() == Language::English) return;
    // Without it message boxes say Yes/No and the file dialogs Open/Save in a
    // Chinese window. A machine without the file keeps Qt's English.
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qt);
        installed = qt;
    } else {
        delete qt;
    }
}

}  // namespace kvt
