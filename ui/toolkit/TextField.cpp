#include "TextField.h"

#include <QFocusEvent>
#include <QPainter>

namespace toolkit {

TextField::TextField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setTextMargins(2, 1, 2, 1);
}

void TextField::setSelText(const QString& text)
{
    insert(text);
}

void TextField::SetFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    // A menu opened by its access key gives the focus to the menu bar, and
    // QLineEdit drops its selection for that; Cut, Copy and Paste from the
    // menu must still find the selection, as they do when the menu is clicked.
    if (event->reason() != Qt::MenuBarFocusReason || !hasSelectedText()) {
        QLineEdit::focusOutEvent(event);
        return;
    }
    const int start = selectionStart();
    const int length = selectionLength();
    const bool caretAtStart = cursorPosition() == start;
    QLineEdit::focusOutEvent(event);
    if (caretAtStart)
        setSelection(start + length, -length);
    else
        setSelection(start, length);
}

void TextField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace toolkit
