#include "ShapeRect.h"

#include "Colors.h"

#include <QPainter>

namespace toolkit {

ShapeRect::ShapeRect(QWidget* parent)
    : QWidget(parent)
    , m_borderColor(SystemWindowText)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void ShapeRect::setBorderColor(quint32 value)
{
    m_borderColor = value;
    update();
}

void ShapeRect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(vbColor(m_borderColor), 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace toolkit
