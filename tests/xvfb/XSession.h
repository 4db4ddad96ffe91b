#pragma once

// A private X server (Xvfb) for one test, a connection to it, and the few
// things the test does on it: find a program's windows, read their titles,
// grab the screen, click, press keys and ask a window to close.

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

typedef struct _XDisplay Display;

namespace xvfb {

// Polls pred until it holds or timeoutMs has passed; true when it held.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs);

class XSession {
public:
    // A 24-bit screen of this size at 96 dpi.
    explicit XSession(QSize screen = QSize(1024, 768));
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Empty when the server is up; otherwise what went wrong.
    const QString& error() const { return error_; }
    // ":N", for the DISPLAY of the programs started on this server.
    const QString& displayName() const { return displayName_; }

    // Mapped top-level windows that the process pid owns (_NET_WM_PID).
    std::vector<unsigned long> windowsOf(qint64 pid);
    // The window that another window is transient for (a dialog's owner), if any.
    std::optional<unsigned long> transientFor(unsigned long window);
    // A text property in UTF-8, e.g. "_NET_WM_NAME" or "WM_NAME".
    QByteArray property(unsigned long window, const char* name);
    // The window's rectangle on the screen.
    QRect geometry(unsigned long window);

    // What the screen shows inside rect.
    QImage grab(const QRect& rect);
    // Grabs until two grabs in a row are the same and accept() holds for it;
    // a null image when that does not happen within timeoutMs.
    QImage settledGrab(const QRect& rect, const std::function<bool(const QImage&)>& accept,
        int timeoutMs, QImage* last = nullptr);

    // A left click at (x, y) inside the window, through the XTEST extension.
    bool click(unsigned long window, int x, int y);
    // Gives the window the keyboard focus and presses the key (an X keysym name).
    bool pressKey(unsigned long window, const char* key);
    // Gives the window the keyboard focus and types the text key by key.
    bool typeText(unsigned long window, const QString& text);
    // Gives the window the keyboard focus, as a window manager does on a click.
    void focus(unsigned long window);
    // Whether top-level window `upper` is stacked above `lower`.
    bool stackedAbove(unsigned long upper, unsigned long lower);
    // Puts the top-level window on top, as a window manager does on a click.
    void raise(unsigned long window);
    // Moves the pointer to (x, y) inside the window and leaves it there.
    bool hover(unsigned long window, int x, int y);
    // Resizes the window, as a user dragging its border would.
    bool resize(unsigned long window, QSize size);
    // Moves the window, as a user dragging its title bar would.
    bool move(unsigned long window, QPoint place);
    // The window's _NET_WM_STATE names ("_NET_WM_STATE_MAXIMIZED_VERT" ...).
    QStringList wmState(unsigned long window);
    // Sets _NET_WM_STATE as a window manager does when the user maximises
    // the window (or restores it): there is no window manager here.
    void setMaximizedState(unsigned long window, bool maximized);
    // The window manager's close request: WM_DELETE_WINDOW in WM_PROTOCOLS.
    void requestClose(unsigned long window);

private:
    bool xdotool(const QStringList& arguments);

    QProcess server_;
    QString displayName_;
    QString error_;
    Display* display_ = nullptr;
};

} // namespace xvfb
