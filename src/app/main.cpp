// CStageCtrlApp: starts the main window and ends the process when it closes.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include "app/qt_translations.h"
#include "app/stage_ctrl_dlg.h"

namespace kvt {

class CStageCtrlApp : public QApplication {
public:
    using QApplication::QApplication;

    int InitInstance()
    {
        QCommandLineParser parser;
        parser.setApplicationDescription(QStringLiteral("Control panel for motorized stages"));
        parser.addHelpOption();
        QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("Extra serial port NAME to list (repeatable)."),
                                      QStringLiteral("NAME"));
        parser.addOption(portOption);
        parser.process(*this);

        CStageCtrlDlg::Options options;
        for (const QString& p : parser.values(portOption)) options.extraPorts.push_back(p.toStdString());
        CStageCtrlDlg dlg(options);
        dlg.exec();
        return 0;
    }
};

}  // namespace kvt

int main(int argc, char** argv)
{
    kvt::CStageCtrlApp app(argc, argv);
    kvt::CStageCtrlApp::setApplicationName(QStringLiteral("StageCtrl"));
    kvt::installQtTranslations(app);
    // The desktop matches the window to its menu entry and icon by this name.
    kvt::CStageCtrlApp::setDesktopFileName(QStringLiteral("stagectrl"));
    return app.InitInstance();
}
