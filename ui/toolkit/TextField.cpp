#include "toolkit/TextField.h"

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

void TextField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace toolkit
