#pragma once

#include <QScrollBar>

namespace toolkit {

// A horizontal scroll bar with form semantics.
//
// Change is raised whenever Value changes: by the arrows or the trough (both step
// by one), by the keyboard, or by the program (setValue to a new value raises it
// before setValue returns; the same value raises nothing).
// While the thumb is dragged, Scroll is raised once for each new position and
// Value() reads the thumb's position. Tracking is off, so the drag does not move
// the committed value; on release the value becomes the thumb's position, and
// Change is raised only if that differs from the last value reported by Change
// or Scroll, since a handler has already seen that position.
// A Max below Min (an empty range) keeps the range at Min alone: Value stays at
// Min and no Change is raised; Max() still returns what was set.
class HScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit HScrollBar(QWidget* parent = nullptr);

    int Min() const { return m_min; }
    void setMin(int min);
    int Max() const { return m_max; }
    void setMax(int max);
    int FormValue() const;
    void SetFormValue(int value);
    // Ends a drag of the thumb or a held arrow or trough at once, the value
    // where the bar stands, raising nothing: a handler about to ask the user
    // something takes the move out of the mouse's hands first.
    void EndMove();
    // Value put back without raising Change, for a move its handler refused.
    void PutBackFormValue(int value);
    // QScrollBar's value() lags behind a drag and its setValue() raises no
    // Change: the form's value is FormValue.
    void setValue(int) = delete;

signals:
    void Change();
    void Scroll();

private:
    void applyRange();
    void valueMoved(int value);
    void thumbMoved(int position);

    int m_min = 0;
    int m_max = 32767;
    int m_reported = 0;
};

} // namespace toolkit
