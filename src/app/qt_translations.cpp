#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kvt {

void installQtTranslations(QCoreApplication& app)
{
    // Without it message boxes say Yes/No and the file dialogs Open/Save in a
    // Chinese window. A machine without the file keeps Qt's English.
    auto* qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
}

}  // namespace kvt
