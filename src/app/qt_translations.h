#pragma once
// Qt's own texts (standard buttons, file dialogs) in the interface's language.
class QCoreApplication;

namespace kvt {

void installQtTranslations(QCoreApplication& app);

}  // namespace kvt
