// The frame on a real X server with no window manager: a place given from
// outside (xdotool, a session restoring windows) is the place it keeps.
#include "toolkit/MdiFrame.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

// Last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

using namespace toolkit;

namespace {

// An X client of the test's own, as another program on the desktop is.
class OtherClient {
public:
    OtherClient()
        : display_(XOpenDisplay(nullptr))
    {
    }
    ~OtherClient()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool connected() const { return display_ != nullptr; }

    void move(unsigned long window, QPoint place)
    {
        XMoveWindow(display_, window, place.x(), place.y());
        XSync(display_, False);
    }

    void resize(unsigned long window, QSize size)
    {
        XResizeWindow(display_, window, static_cast<unsigned>(size.width()), static_cast<unsigned>(size.height()));
        XSync(display_, False);
    }

    QSize size(unsigned long window)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes))
            return {};
        return {attributes.width, attributes.height};
    }

private:
    Display* display_;
};

// Everything the program has asked of the server has been done once this returns.
void syncProgram()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    XSync(x11->display(), False);
}

// Resizes the window from the other client the moment the frame hears of
// its move: the server has the new size before the program has read of it,
// as when a busy program falls behind two quick requests.
class ResizeOnMove : public QObject {
public:
    ResizeOnMove(OtherClient& other, unsigned long window, QSize size)
        : other_(other), window_(window), size_(size)
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Move && !done_) {
            done_ = true;
            other_.resize(window_, size_);
        }
        return false;
    }

private:
    OtherClient& other_;
    unsigned long window_;
    QSize size_;
    bool done_ = false;
};

} // namespace

TEST(FrameOnX, KeepsTheSizeAnotherClientGivesWhileItIsMoved)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    OtherClient other;
    ASSERT_TRUE(other.connected());
    MdiFrame frame;
    frame.setTwipsGeometry(795, 1545, 8085, 6840);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const unsigned long window = frame.winId();
    const QSize larger = frame.size() + QSize(280, 240);

    ResizeOnMove resizeOnMove(other, window, larger);
    frame.windowHandle()->installEventFilter(&resizeOnMove);
    other.move(window, QPoint(100, 60));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.size() == larger; }))
        << "the frame resized itself after the move, to " << frame.width() << "x" << frame.height();
    syncProgram();
    QCoreApplication::processEvents();
    EXPECT_EQ(other.size(window), larger);
    EXPECT_EQ(frame.pos(), QPoint(100, 60));
}
