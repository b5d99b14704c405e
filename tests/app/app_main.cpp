// The Qt shell tests run offscreen with one QApplication for the whole binary.
#include <QApplication>
#include <gtest/gtest.h>

#include "app/qt_translations.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kvt::installQtTranslations(app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
