#include "CommandButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace toolkit {

CommandButton::CommandButton(QWidget* parent)
    : QPushButton(parent)
{
    setAutoDefault(false);
}

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : CommandButton(parent)
{
    setText(caption);
}

void CommandButton::setTabStop(bool tabStop)
{
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

void CommandButton::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the focused button, as Space does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CommandButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    const QRect frame = rect().adjusted(0, 0, -1, -1);

    painter.fillRect(rect(), isDown() ? pal.color(QPalette::Button).darker(115) : pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::Shadow));
    painter.drawRect(frame);

    style()->drawItemText(&painter, rect(), Qt::AlignCenter | Qt::TextShowMnemonic, pal, isEnabled(), text(),
        QPalette::ButtonText);

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        option.backgroundColor = pal.color(QPalette::Button);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

} // namespace toolkit
