#pragma once

#include <string>

#include <sys/types.h>

namespace guitest {

// A private Xvfb for one test program, started before QApplication when the
// environment asks for the xcb platform in a server of its own
// (TAVORIN_TEST_XVFB=1). The server picks a free display itself
// (-displayfd), so any number of test programs run side by side; it ends
// with this object, or with the test program if that dies first.
// With TAVORIN_TEST_WM naming a window manager's program as well, that
// manager runs on the server, so windows are framed and maximised as on a
// desktop.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // True when the environment asks for one.
    static bool wanted();

    // Starts the server and points DISPLAY and QT_QPA_PLATFORM at it; on
    // failure returns false and error() says why.
    bool start();
    const std::string& error() const { return error_; }
    const std::string& displayName() const { return display_; }

private:
    bool startWindowManager(const char* program);

    pid_t pid_ = -1;
    pid_t manager_ = -1;
    std::string display_;
    std::string error_;
};

} // namespace guitest
