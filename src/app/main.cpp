// CStageCtrlApp: starts the main window and ends the process when it closes.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>

#include "qtio/language.h"
#include "app/qt_translations.h"
#include "app/stage_ctrl_dlg.h"

namespace kvt {

// The application object together with its start-up: InitInstance() turns the command line into
// the window's options, then runs the main window.
class CStageCtrlApp : public QApplication {
public:
    using QApplication::QApplication;

    // Returns the exit code of the process: 2 for a language name that is not known, 0 once the
    // window has closed, whatever result the dialog had.
    int InitInstance()
    {
        QCommandLineParser parser;
        parser.setApplicationDescription(QStringLiteral("Control panel for motorized stages"));
        parser.addHelpOption();
        QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("Extra serial port NAME to list (repeatable)."),
                                      QStringLiteral("NAME"));
        parser.addOption(portOption);
        QCommandLineOption langOption(QStringLiteral("lang"),
                                      QStringLiteral("Interface language for this run: zh or en "
                                                     "(default: the one last chosen in the window, else zh)."),
                                      QStringLiteral("LANG"));
        parser.addOption(langOption);
        // process() ends the program itself for --help and for options it does not know, so the
        // code below sees only a command line that parsed.
        parser.process(*this);

        CStageCtrlDlg::Options options;
        if (parser.isSet(langOption)) {
            // Without --lang the options keep their default language; an empty result here means
            // the name was not recognised.
            options.language = languageFromName(parser.value(langOption).toStdString());
            if (!options.language) {
                fprintf(stderr, "stagectrl: --lang takes zh or en, not %s\n",
                        qPrintable(parser.value(langOption)));
                return 2;
            }
        }
        // "--port A --port B" adds A and then B, in the order given.
        for (const QString& p : parser.values(portOption)) options.extraPorts.push_back(p.toStdString());
        CStageCtrlDlg dlg(options);
        // exec() runs the event loop until the window closes, so QApplication::exec() is not
        // needed.
        dlg.exec();
        return 0;
    }
};

}  // namespace kvt

int main(int argc, char** argv)
{
    // The application object has to exist before the first widget, and the translations are
    // installed before InitInstance() builds the window.
    kvt::CStageCtrlApp app(argc, argv);
    kvt::CStageCtrlApp::setApplicationName(QStringLiteral("StageCtrl"));
    kvt::installQtTranslations(app);
    // The desktop matches the window to its menu entry and icon by this name.
    kvt::CStageCtrlApp::setDesktopFileName(QStringLiteral("stagectrl"));
    return app.InitInstance();
}
