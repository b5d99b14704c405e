#pragma once
// Qt's own texts (standard buttons, file dialogs) in the interface's language.
class QCoreApplication;

namespace kvt {

// Follows currentLanguage(); called again after the language changes.
void installQtTranslations(QCoreApplication& app);

}  // namespace kvt
