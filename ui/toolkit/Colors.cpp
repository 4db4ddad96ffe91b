#include "Colors.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

#include <cmath>
#include <optional>

namespace toolkit {

namespace {

// What the program set, kept on the widget so its colours can be taken
// again from a new desktop palette.
constexpr char BackKey[] = "toolkitBackColor";
constexpr char ForeKey[] = "toolkitForeColor";

bool isSystem(quint32 value)
{
    return (value & 0x80000000u) != 0;
}

QPalette::ColorRole systemRole(quint32 index)
{
    switch (index) {
    case 0x05: return QPalette::Base;            // window background
    case 0x06: return QPalette::Shadow;          // window frame
    case 0x08: return QPalette::Text;            // window text
    case 0x0C: return QPalette::Dark;            // MDI workspace
    case 0x0D: return QPalette::Highlight;
    case 0x0E: return QPalette::HighlightedText;
    case 0x0F: return QPalette::Button;          // button face
    case 0x10: return QPalette::Dark;            // button shadow
    case 0x12: return QPalette::ButtonText;
    case 0x14: return QPalette::Light;           // button highlight
    case 0x17: return QPalette::ToolTipText;
    case 0x18: return QPalette::ToolTipBase;
    default: return QPalette::Window;
    }
}

QColor systemColor(quint32 index)
{
    const QPalette palette = QGuiApplication::palette();
    if (index == 0x11)
        return palette.color(QPalette::Disabled, QPalette::Text);
    return palette.color(systemRole(index));
}

// The desktop's text colour meant for a system background.
QPalette::ColorRole textRoleOn(quint32 backIndex)
{
    switch (systemRole(backIndex)) {
    case QPalette::Base: return QPalette::Text;
    case QPalette::Button: return QPalette::ButtonText;
    case QPalette::Highlight: return QPalette::HighlightedText;
    case QPalette::ToolTipBase: return QPalette::ToolTipText;
    default: return QPalette::WindowText;
    }
}

bool paintsOnBase(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget);
}

struct Roles {
    QPalette::ColorRole back;
    QPalette::ColorRole text;
};

Roles rolesOf(const QWidget* widget)
{
    if (qobject_cast<const QAbstractButton*>(widget))
        return {QPalette::Button, QPalette::ButtonText};
    if (paintsOnBase(widget))
        return {QPalette::Base, QPalette::Text};
    return {QPalette::Window, QPalette::WindowText};
}

std::optional<quint32> stored(const QWidget* widget, const char* key)
{
    const QVariant value = widget->property(key);
    if (!value.isValid())
        return std::nullopt;
    return value.value<quint32>();
}

QColor mixed(const QColor& a, const QColor& b)
{
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// The colours a widget's stored values give under the palette of now.
QPalette coloured(const QWidget* widget, QPalette palette)
{
    const Roles roles = rolesOf(widget);
    const std::optional<quint32> back = stored(widget, BackKey);
    const std::optional<quint32> fore = stored(widget, ForeKey);
    QColor background = palette.color(roles.back);
    if (back) {
        background = vbColor(*back);
        palette.setColor(roles.back, background);
    }
    if (fore && !isSystem(*fore)) {
        palette.setColor(roles.text, vbColor(*fore));
    } else if (back && !isSystem(*back)) {
        // A fixed background: the text is fixed as well, greyed when disabled
        // as the desktop greys it.
        const QColor text = textColorOn(background);
        palette.setColor(QPalette::Active, roles.text, text);
        palette.setColor(QPalette::Inactive, roles.text, text);
        palette.setColor(QPalette::Disabled, roles.text, mixed(text, background));
    } else if (fore || back) {
        // The desktop's own text colour, each state as the desktop has it.
        const QPalette desktop = QGuiApplication::palette();
        const QPalette::ColorRole source = fore ? systemRole(*fore & 0xFFu) : textRoleOn(*back & 0xFFu);
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, roles.text, desktop.color(group, source));
    }
    return palette;
}

void apply(QWidget* widget)
{
    widget->setPalette(coloured(widget, widget->palette()));
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
        const Roles roles = rolesOf(widget);
        QPalette palette = area->viewport()->palette();
        palette.setColor(roles.back, widget->palette().color(roles.back));
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, roles.text, widget->palette().color(group, roles.text));
        area->viewport()->setPalette(palette);
    }
    if (stored(widget, BackKey) && rolesOf(widget).back == QPalette::Window)
        widget->setAutoFillBackground(true);
}

// Takes every coloured widget's colours again when the desktop's palette
// changes (a theme switched while the program runs).
class PaletteFollower : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange && watched->isWidgetType()
            && (watched->property(BackKey).isValid() || watched->property(ForeKey).isValid()))
            apply(static_cast<QWidget*>(watched));
        return false;
    }
};

void followPalette()
{
    static QObject* follower = nullptr;
    if (follower || !QCoreApplication::instance())
        return;
    follower = new PaletteFollower(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(follower);
}

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QColor vbColor(quint32 value)
{
    if (isSystem(value))
        return systemColor(value & 0xFFu);
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

void setBackColor(QWidget* widget, quint32 value)
{
    widget->setProperty(BackKey, QVariant::fromValue(value));
    followPalette();
    apply(widget);
}

void setForeColor(QWidget* widget, quint32 value)
{
    widget->setProperty(ForeKey, QVariant::fromValue(value));
    followPalette();
    apply(widget);
}

void forgetColors(QWidget* widget)
{
    widget->setProperty(BackKey, QVariant());
    widget->setProperty(ForeKey, QVariant());
}

double relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.red()) + 0.7152 * channel(rgb.green()) + 0.0722 * channel(rgb.blue());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textColorOn(const QColor& background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QColor readableOn(const QColor& color, const QColor& background, double ratio)
{
    if (contrastRatio(color, background) >= ratio)
        return color;
    // Towards black on a light background, towards white on a dark one,
    // keeping the hue.
    const QColor target = textColorOn(background);
    QColor best = target;
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor candidate(int(std::lround(color.red() + (target.red() - color.red()) * t)),
                               int(std::lround(color.green() + (target.green() - color.green()) * t)),
                               int(std::lround(color.blue() + (target.blue() - color.blue()) * t)));
        if (contrastRatio(candidate, background) >= ratio) {
            best = candidate;
            break;
        }
    }
    return best;
}

} // namespace toolkit
