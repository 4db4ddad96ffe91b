// Entry point shared by the GUI test executables: a real QApplication set up as
// the program sets it up (font substitutes, Qt's Japanese strings), then GoogleTest.
// With TAVORIN_TEST_XVFB=1 the same tests run on the xcb platform in an X
// server of their own, where the platform's own keys and focus apply.
#include "toolkit/Application.h"
#include "toolkit/Fonts.h"

#include "PrivateXServer.h"

#include <QApplication>

#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    guitest::PrivateXServer server;
    if (guitest::PrivateXServer::wanted() && !server.start()) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    // Run straight from a shell as under ctest: headless unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int status = 0;
    {
        QApplication app(argc, argv);
        toolkit::installFontSubstitutes();
        toolkit::installJapaneseTranslation(app);
        status = RUN_ALL_TESTS();
    }
    return status;
}
