#include "XSession.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xvfb {

namespace {

constexpr int PollMs = 50;

// A window may vanish between listing and asking about it; Xlib's default
// handler would end the test program for that.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

} // namespace

bool waitUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (pred())
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(PollMs);
    }
}

XSession::XSession(QSize screen)
{
    // -displayfd: the server picks a free display and writes its number to
    // our pipe once it accepts connections, so parallel tests never collide.
    server_.setProgram(QStringLiteral("Xvfb"));
    server_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
        QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-dpi"), QStringLiteral("96"), QStringLiteral("-nolisten"),
        QStringLiteral("tcp")});
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start();
    if (!server_.waitForStarted(10000)) {
        error_ = QStringLiteral("cannot start Xvfb (%1); script/setup installs it").arg(server_.errorString());
        return;
    }
    QByteArray number;
    waitUntil(
        [&] {
            server_.waitForReadyRead(PollMs);
            number += server_.readAllStandardOutput();
            return number.contains('\n') || server_.state() != QProcess::Running;
        },
        15000);
    if (!number.contains('\n')) {
        error_ = QStringLiteral("Xvfb gave no display number: %1")
                     .arg(QString::fromLocal8Bit(server_.readAllStandardError()));
        return;
    }
    displayName_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    XSetErrorHandler(ignoreXError);
    display_ = XOpenDisplay(displayName_.toLatin1().constData());
    if (!display_)
        error_ = QStringLiteral("cannot connect to Xvfb on %1").arg(displayName_);
}

XSession::~XSession()
{
    if (display_)
        XCloseDisplay(display_);
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

std::vector<unsigned long> XSession::windowsOf(qint64 pid)
{
    std::vector<unsigned long> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return found;
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable
            || attributes.override_redirect)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                &after, &data) == Success
            && data) {
            if (format == 32 && items == 1 && static_cast<qint64>(*reinterpret_cast<unsigned long*>(data)) == pid)
                found.push_back(children[i]);
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return found;
}

std::optional<unsigned long> XSession::transientFor(unsigned long window)
{
    Window owner = 0;
    if (XGetTransientForHint(display_, window, &owner) && owner)
        return owner;
    return std::nullopt;
}

QByteArray XSession::property(unsigned long window, const char* name)
{
    // WM_NAME comes as COMPOUND_TEXT or STRING, _NET_WM_NAME as UTF8_STRING:
    // Xlib converts each to UTF-8.
    XTextProperty text{};
    if (!XGetTextProperty(display_, window, &text, XInternAtom(display_, name, False)) || !text.value)
        return {};
    QByteArray bytes;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display_, &text, &list, &count) >= Success && list) {
        for (int i = 0; i < count; ++i)
            bytes += list[i];
        XFreeStringList(list);
    }
    XFree(text.value);
    return bytes;
}

QRect XSession::geometry(unsigned long window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, window, &attributes))
        return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return QRect(x, y, attributes.width, attributes.height);
}

QImage XSession::grab(const QRect& wanted)
{
    const QRect screen(0, 0, DisplayWidth(display_, DefaultScreen(display_)),
        DisplayHeight(display_, DefaultScreen(display_)));
    const QRect rect = wanted.intersected(screen);
    if (rect.isEmpty())
        return {};
    XImage* shot = XGetImage(display_, DefaultRootWindow(display_), rect.x(), rect.y(),
        static_cast<unsigned>(rect.width()), static_cast<unsigned>(rect.height()), AllPlanes, ZPixmap);
    if (!shot)
        return {};
    QImage image(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            // Xvfb's 24-bit visual: 8 bits each of red, green and blue.
            line[x] = qRgb(static_cast<int>((pixel & shot->red_mask) >> 16),
                static_cast<int>((pixel & shot->green_mask) >> 8), static_cast<int>(pixel & shot->blue_mask));
        }
    }
    XDestroyImage(shot);
    return image;
}

QImage XSession::settledGrab(const QRect& rect, const std::function<bool(const QImage&)>& accept, int timeoutMs,
    QImage* last)
{
    QImage previous;
    QImage settled;
    waitUntil(
        [&] {
            QImage now = grab(rect);
            // Two grabs a poll apart that agree: painting has finished (a
            // blinking caret changes far less often than we poll).
            if (!now.isNull() && now == previous && accept(now))
                settled = now;
            previous = std::move(now);
            return !settled.isNull();
        },
        timeoutMs);
    if (last)
        *last = previous;
    return settled;
}

bool XSession::xdotool(const QStringList& arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), displayName_);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(1000);
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool XSession::click(unsigned long window, int x, int y)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
        QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")});
}

bool XSession::resize(unsigned long window, QSize size)
{
    return xdotool({QStringLiteral("windowsize"), QString::number(window), QString::number(size.width()),
        QString::number(size.height())});
}

bool XSession::move(unsigned long window, QPoint place)
{
    return xdotool({QStringLiteral("windowmove"), QString::number(window), QString::number(place.x()),
        QString::number(place.y())});
}

QStringList XSession::wmState(unsigned long window)
{
    QStringList names;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
            &type, &format, &items, &after, &data) != Success || !data)
        return names;
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < items; ++i) {
        if (char* name = XGetAtomName(display_, atoms[i])) {
            names << QString::fromLatin1(name);
            XFree(name);
        }
    }
    XFree(data);
    return names;
}

void XSession::setMaximizedState(unsigned long window, bool maximized)
{
    const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    Atom atoms[2] = {XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_VERT", False),
        XInternAtom(display_, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
    XChangeProperty(display_, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(atoms),
        maximized ? 2 : 0);
    XSync(display_, False);
}

bool XSession::pressKey(unsigned long window, const char* key)
{
    focus(window);
    return xdotool({QStringLiteral("key"), QString::fromLatin1(key)});
}

bool XSession::typeText(unsigned long window, const QString& text)
{
    focus(window);
    return xdotool({QStringLiteral("type"), QStringLiteral("--"), text});
}

void XSession::focus(unsigned long window)
{
    // No window manager hands out the focus here, so we do.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

bool XSession::stackedAbove(unsigned long upper, unsigned long lower)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
        return false;
    // The root's children, bottom first.
    int upperAt = -1, lowerAt = -1;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == upper)
            upperAt = int(i);
        if (children[i] == lower)
            lowerAt = int(i);
    }
    if (children)
        XFree(children);
    return upperAt >= 0 && lowerAt >= 0 && upperAt > lowerAt;
}

void XSession::raise(unsigned long window)
{
    XRaiseWindow(display_, window);
    XSync(display_, False);
}

bool XSession::hover(unsigned long window, int x, int y)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
        QString::number(x), QString::number(y)});
}

void XSession::requestClose(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

} // namespace xvfb
