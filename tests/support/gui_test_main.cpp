// Entry point shared by the GUI test executables: a real QApplication set up as
// the program sets it up (font substitutes, Qt's Japanese strings), then GoogleTest.
// With TAVORIN_TEST_XVFB=1 the same tests run on the xcb platform in an X
// server of their own, where the platform's own keys and focus apply.
#include "toolkit/Application.h"
#include "toolkit/Fonts.h"

#include "PrivateXServer.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
    // The program's settings (the frame's place) go to a folder of this
    // test program's own, never to the user's.
    char settings[] = "/tmp/tavorin-settings-XXXXXX";
    if (!mkdtemp(settings)) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("XDG_CONFIG_HOME", settings, 1);
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName(QStringLiteral("Tavorin"));
        QApplication::setApplicationName(QStringLiteral("Tavorin"));
        toolkit::installFontSubstitutes();
        toolkit::installJapaneseTranslation(app);
        status = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(settings, ignored);
    return status;
}
