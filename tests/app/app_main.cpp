// The Qt shell tests run offscreen with one QApplication for the whole binary.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/qt_translations.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Served ports in a folder of this run's own: a panel the developer has
    // open, or another test binary's, is never attached to.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    kvt::installQtTranslations(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
