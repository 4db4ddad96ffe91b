#include "Colors.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace toolkit {

namespace {

QColor systemColor(quint32 index)
{
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case 0x05: return palette.color(QPalette::Base);            // window background
    case 0x06: return palette.color(QPalette::Shadow);          // window frame
    case 0x08: return palette.color(QPalette::Text);            // window text
    case 0x0C: return palette.color(QPalette::Dark);            // MDI workspace
    case 0x0D: return palette.color(QPalette::Highlight);
    case 0x0E: return palette.color(QPalette::HighlightedText);
    case 0x0F: return palette.color(QPalette::Button);          // button face
    case 0x10: return palette.color(QPalette::Dark);            // button shadow
    case 0x11: return palette.color(QPalette::Disabled, QPalette::Text);
    case 0x12: return palette.color(QPalette::ButtonText);
    case 0x14: return palette.color(QPalette::Light);           // button highlight
    case 0x17: return palette.color(QPalette::ToolTipText);
    case 0x18: return palette.color(QPalette::ToolTipBase);
    default: return palette.color(QPalette::Window);
    }
}

bool paintsOnBase(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractScrollArea*>(widget);
}

void setRole(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

} // namespace

QColor vbColor(quint32 value)
{
    if (value & 0x80000000u)
        return systemColor(value & 0xFFu);
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

void setBackColor(QWidget* widget, quint32 value)
{
    const QColor color = vbColor(value);
    if (qobject_cast<QAbstractButton*>(widget)) {
        setRole(widget, QPalette::Button, color);
    } else if (paintsOnBase(widget)) {
        setRole(widget, QPalette::Base, color);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
            setRole(area->viewport(), QPalette::Base, color);
    } else {
        setRole(widget, QPalette::Window, color);
        widget->setAutoFillBackground(true);
    }
}

void setForeColor(QWidget* widget, quint32 value)
{
    const QColor color = vbColor(value);
    if (qobject_cast<QAbstractButton*>(widget))
        setRole(widget, QPalette::ButtonText, color);
    else if (paintsOnBase(widget))
        setRole(widget, QPalette::Text, color);
    else
        setRole(widget, QPalette::WindowText, color);
}

} // namespace toolkit
