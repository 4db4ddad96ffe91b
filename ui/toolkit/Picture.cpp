#include "Picture.h"

#include <QIcon>

namespace toolkit {

Picture::Picture(QWidget* parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setBorder(false);
}

void Picture::setIcon(const QIcon& icon, const QSize& size)
{
    setPixmap(icon.pixmap(size));
}

void Picture::setBorder(bool border)
{
    setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
}

} // namespace toolkit
