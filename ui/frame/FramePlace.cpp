#include "FramePlace.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "ui/common/Settings.h"
#include "toolkit/MdiFrame.h"

namespace ui {

namespace {

const QString GeometryKey = QStringLiteral("frame/geometry");
const QString MaximizedKey = QStringLiteral("frame/maximized");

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

} // namespace ui
