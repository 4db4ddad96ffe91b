#include "HScrollBar.h"

#include <algorithm>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace toolkit {

HScrollBar::HScrollBar(QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent)
{
    setTracking(false);
    setSingleStep(1);
    setPageStep(1);
    applyRange();
    m_reported = value();
    connect(this, &QAbstractSlider::valueChanged, this, &HScrollBar::valueMoved);
    connect(this, &QAbstractSlider::sliderMoved, this, &HScrollBar::thumbMoved);
}

void HScrollBar::setMin(int min)
{
    m_min = min;
    applyRange();
}

void HScrollBar::setMax(int max)
{
    m_max = max;
    applyRange();
}

int HScrollBar::FormValue() const
{
    return isSliderDown() ? sliderPosition() : value();
}

void HScrollBar::SetFormValue(int value)
{
    QScrollBar::setValue(value);
}

void HScrollBar::EndMove()
{
    const QSignalBlocker quiet(this);
    // The bar lets go of the press as at the button's release: a held arrow
    // would go on stepping from its timer, under a box too, and a thumb
    // still held would follow the mouse once the box has gone.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), mapToGlobal(QPointF()), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(this, &release);
    setRepeatAction(SliderNoAction);
    if (isSliderDown())
        setSliderDown(false);
    m_reported = value();
}

void HScrollBar::PutBackFormValue(int value)
{
    EndMove();
    const QSignalBlocker quiet(this);
    QScrollBar::setValue(value);
    m_reported = this->value();
}

void HScrollBar::applyRange()
{
    // QScrollBar::setMaximum would lower the minimum instead; the form keeps Min.
    setRange(m_min, std::max(m_min, m_max));
}

void HScrollBar::valueMoved(int value)
{
    if (value == m_reported)
        return;
    m_reported = value;
    emit Change();
}

void HScrollBar::thumbMoved(int position)
{
    m_reported = position;
    emit Scroll();
}

} // namespace toolkit
