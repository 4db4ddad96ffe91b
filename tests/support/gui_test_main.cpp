// Entry point shared by the GUI test executables: a real QApplication set up as
// the program sets it up (font substitutes, Qt's Japanese strings), then GoogleTest.
#include "toolkit/Application.h"
#include "toolkit/Fonts.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Run straight from a shell as under ctest: headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    toolkit::installFontSubstitutes();
    toolkit::installJapaneseTranslation(app);
    return RUN_ALL_TESTS();
}
