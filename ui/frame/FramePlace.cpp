#include "FramePlace.h"

#include <algorithm>
#include <optional>

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "ui/common/Settings.h"
#include "toolkit/MdiFrame.h"
#include "toolkit/Twips.h"

namespace ui {

namespace {

const QString GeometryKey = QStringLiteral("frame/geometry");
const QString MaximizedKey = QStringLiteral("frame/maximized");
// Set on a frame that took no place from the settings.
const char* const FirstPlaceProperty = "tavorinFirstPlace";
// Between a tool window and what it stands beside.
constexpr int Gap = 4;

bool onAScreen(const QRect& place)
{
    const auto screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        if (screen->geometry().contains(place))
            return true;
    return false;
}

} // namespace

void FramePlace::restore(toolkit::MdiFrame& frame)
{
    frame.setProperty(FirstPlaceProperty, true);
    if (!Settings::kept())
        return;
    const QSettings settings;
    const QRect saved = settings.value(GeometryKey).toRect();
    if (!saved.isValid())
        return;
    // Never smaller than the forms' frame, so every button of the top bar
    // shows; whether that still fits a screen is what counts.
    const QRect place = frame.placeFor(saved);
    if (!onAScreen(place))
        return;
    frame.setProperty(FirstPlaceProperty, false);
    frame.setPlace(saved);
    if (Settings::readBool(settings, MaximizedKey, false))
        frame.setWindowState(frame.windowState() | Qt::WindowMaximized);
}

void FramePlace::save(const QWidget& frame)
{
    if (!Settings::kept())
        return;
    QSettings settings;
    // The place it has when not maximised, so a maximised frame comes back
    // to it when the user restores it.
    const QRect place = frame.isMaximized() ? frame.normalGeometry() : frame.geometry();
    if (place.isValid())
        settings.setValue(GeometryKey, place);
    settings.setValue(MaximizedKey, frame.isMaximized());
    settings.sync();
}

void FramePlace::makeRoomFor(toolkit::MdiFrame& frame, const QRect& place)
{
    if (!frame.property(FirstPlaceProperty).toBool())
        return;
    using toolkit::twipsToPixels;
    QSize area(twipsToPixels(frame.ScaleWidth()), twipsToPixels(frame.ScaleHeight()));
    // Laid out by hand while hidden, the client area is given the menu
    // bar's room as well.
    const int menu = frame.menuBar()->isNativeMenuBar() ? 0 : frame.menuBar()->sizeHint().height();
    area.rheight() -= std::max(0, menu - frame.centralWidget()->geometry().top());
    // A pixel or two to spare, which a window system at a fractional
    // scale may round away.
    const QSize wanted = area.expandedTo(QSize(place.right() + 3, place.bottom() + 3));
    // The bars and the menu keep their sizes: the area takes all it grows.
    QRect grown(frame.geometry().topLeft(), frame.size() + (wanted - area));
    const QScreen* screen = QGuiApplication::screenAt(grown.topLeft());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // Moved up and left as far as it takes to stay on the screen, and
        // smaller only where the screen is: the card then gives way inside.
        // Room kept for the window manager's frame, which comes only as
        // the frame is shown: the one it has, or a title bar's worth.
        const QRect outer = frame.frameGeometry();
        const QRect inner = frame.geometry();
        const QMargins known(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                             outer.bottom() - inner.bottom());
        const QRect free = screen->availableGeometry() - (known.isNull() ? QMargins(4, 32, 4, 4) : known);
        grown.setSize(grown.size().boundedTo(free.size()));
        if (grown.right() > free.right())
            grown.moveRight(free.right());
        if (grown.bottom() > free.bottom())
            grown.moveBottom(free.bottom());
        grown.moveTopLeft(QPoint(std::max(grown.left(), free.left()), std::max(grown.top(), free.top())));
    }
    frame.setPlace(grown);
}

namespace {

QRect globalRect(const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); }

} // namespace

void FramePlace::besideCard(QWidget& tool)
{
    auto* frame = qobject_cast<toolkit::MdiFrame*>(tool.parentWidget());
    if (!frame || !frame->isVisible())
        return;
    const QRect area = globalRect(*frame->area()->viewport());
    const QRect outer = frame->frameGeometry();
    // The title, the menu bar and the button bar above the area; the
    // record indicator below it.
    const QRect bars[] = {
        QRect(QPoint(outer.left(), outer.top()), QPoint(outer.right(), area.top() - 1)),
        QRect(QPoint(outer.left(), area.bottom() + 1), QPoint(outer.right(), outer.bottom())),
    };
    QRect card = area;
    const auto* window = frame->findChild<QMdiSubWindow*>(QStringLiteral("frmCard_window"));
    if (window && window->isVisible() && !window->isMinimized())
        card = globalRect(*window) & area;
    if (card.isEmpty())
        card = area;
    // A window manager frames the tool window as it framed the frame.
    const QRect inner = frame->geometry();
    const QMargins decoration(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                              outer.bottom() - inner.bottom());
    const QSize size = tool.size().grownBy(decoration);
    // Framed as it will be: one just shown may not be yet.
    auto framed = [&](const QWidget& w) { return w.frameGeometry() | w.geometry().marginsAdded(decoration); };
    QList<QRect> others;
    for (const QWidget* other : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (other != &tool && other->isWindow() && other->isVisible())
            others << framed(*other);
    const QScreen* screen = frame->screen();
    const QRect free = screen ? screen->availableGeometry() : QRect();

    auto clear = [&](const QRect& r) {
        if (free.isValid() && !free.contains(r))
            return false;
        for (const QRect& bar : bars)
            if (r.intersects(bar))
                return false;
        for (const QRect& other : others)
            if (r.intersects(other))
                return false;
        return true;
    };
    // Down a side of the card from its top, past the tool windows there.
    auto down = [&](QPoint at) -> std::optional<QRect> {
        for (QRect r(at, size); !free.isValid() || r.bottom() <= free.bottom();) {
            if (clear(r))
                return r;
            int below = -1;
            for (const QRect& other : others)
                if (r.intersects(other))
                    below = std::max(below, other.bottom() + 1 + Gap);
            if (below <= r.top())
                return std::nullopt;
            r.moveTop(below);
        }
        return std::nullopt;
    };
    const QPoint candidates[] = {
        QPoint(card.right() + 1 + Gap, card.top()),
        QPoint(card.left() - Gap - size.width(), card.top()),
        QPoint(card.left(), card.bottom() + 1 + Gap),
    };
    // A window not framed yet is moved by its inside, where the window
    // manager keeps it as it adds its frame around.
    const bool unframed = tool.frameGeometry() == tool.geometry();
    auto moveTo = [&](QPoint outerTopLeft) {
        tool.move(unframed ? outerTopLeft + QPoint(decoration.left(), decoration.top()) : outerTopLeft);
    };
    for (const QPoint& at : candidates)
        if (const auto place = down(at)) {
            moveTo(place->topLeft());
            return;
        }
    // No room beside it: over the card, in the area's lower right corner,
    // where the bars stay clear.
    QRect corner(QPoint(), size);
    corner.moveBottomRight(area.bottomRight());
    corner.moveTopLeft(QPoint(std::max(corner.left(), area.left()), std::max(corner.top(), area.top())));
    moveTo(corner.topLeft());
}

} // namespace ui
