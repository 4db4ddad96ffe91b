#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace toolkit {

// Before QApplication is made: whether there is a display to start on, and
// while it is made, one clear line instead of Qt's own text and an abort
// when its platform plugin cannot start (a DISPLAY that leads nowhere).
class DisplayCheck {
public:
    // The platform is QT_QPA_PLATFORM's, or the command line's -platform.
    DisplayCheck(int argc, char** argv);
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // False when neither DISPLAY nor WAYLAND_DISPLAY is set and the
    // platform is the default or one that needs one of them (xcb, wayland).
    bool displayFound() const;
    // Until started(), Qt's messages are held; a fatal one (the platform
    // failing) prints failedLine(), or missingPluginLine() when Qt found no
    // plugin of the name asked for, and ends the program with status 1.
    void watch();
    // QApplication is up: the held messages go out as Qt would have given them.
    void started();

    // One line each, Japanese and English.
    static const char* noDisplayLine();
    static const char* failedLine();
    // The platform plugin asked for (QT_QPA_PLATFORM, -platform) is not there.
    static QByteArray missingPluginLine(const QByteArray& plugin);

private:
    QByteArray platform_;
    bool watching_ = false;
};

} // namespace toolkit
