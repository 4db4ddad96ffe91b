// Entry point shared by the GUI test executables: a real QApplication set up
// as the program sets it up (ui::setUpApplication), then GoogleTest.
// With TAVORIN_TEST_XVFB=1 the same tests run on the xcb platform in an X
// server of their own, where the platform's own keys and focus apply.
#include "PrivateXServer.h"
#include "TempDir.h"
#include "ui/frame/AppSetup.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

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
    // The program's settings (the frame's place) go to a folder of this test
    // program's own, never to the user's.
    const support::TempDir settings;
    setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
    // Speech, too, stays the test's own: no speech-dispatcher of the user's
    // is reached, nor started by the client library, unless the test starts
    // one of its own (and points SPEECHD_ADDRESS at it).
    if (qEnvironmentVariableIsEmpty("SPEECHD_ADDRESS")) {
        const std::string speechd = settings.path() + "/speech-dispatcher";
        mkdir(speechd.c_str(), 0700);
        if (std::FILE* conf = std::fopen((speechd + "/speechd.conf").c_str(), "w")) {
            std::fputs("DisableAutoSpawn\n", conf);
            std::fclose(conf);
        }
        setenv("SPEECHD_ADDRESS", ("unix_socket:" + speechd + "/none.sock").c_str(), 1);
    }
    QApplication app(argc, argv);
    ui::setUpApplication(app);
    return RUN_ALL_TESTS();
}
