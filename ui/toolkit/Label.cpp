#include "Label.h"

namespace toolkit {

Label::Label(QWidget* parent)
    : QLabel(parent)
{
    setFrameShape(QFrame::NoFrame);
    setMargin(0);
    // Captions are plain text; an accidental '<' must not turn them into markup.
    setTextFormat(Qt::PlainText);
    setAlign(Align::Left);
}

void Label::setAlign(Align align)
{
    Qt::Alignment horizontal = Qt::AlignLeft;
    if (align == Align::Right)
        horizontal = Qt::AlignRight;
    else if (align == Align::Center)
        horizontal = Qt::AlignHCenter;
    setAlignment(horizontal | Qt::AlignTop);
}

} // namespace toolkit
