#pragma once

#include <QMainWindow>
#include <QRect>
#include <QtGlobal>

class QMdiArea;
class QTimer;
class QVBoxLayout;

namespace toolkit {

class ChildForm;

// The multiple-document frame: a main window whose client area is a QMdiArea.
// Bars docked to the top or bottom edge sit around the area, outside the client area.
class MdiFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit MdiFrame(QWidget* parent = nullptr);

    QMdiArea* area() const { return m_area; }

    // Runs Form_Load() once.
    void Load();

    // Client area of the MDI area, in twips.
    int ScaleWidth() const;
    int ScaleHeight() const;

    // The current child window, also while a modal box has the focus.
    ChildForm* ActiveForm() const;

    void setBackColor(quint32 value);
    // Outer position and size, window frame included.
    void setTwipsGeometry(int left, int top, int width, int height);
    // Position and size inside the window frame, in pixels, in place of the
    // twips geometry (a place kept from an earlier run); never smaller, with
    // the window frame, than the twips geometry.
    void setPlace(const QRect& geometry);
    // What setPlace makes of a place before the window system frames the
    // window: the size at least the twips geometry's.
    QRect placeFor(const QRect& geometry) const;

    // The frame has been shown at the size the window system gives it: its
    // frame fitted around it, maximised if asked. Before, its client area
    // changes size with no one asking, and clientAreaResized() tells.
    bool isSettled() const { return m_settled; }

    // A bar docked to the top or bottom edge, full width, fixed height; returns it
    // so the caller can give it its colour and controls.
    QWidget* addDockedBar(Qt::Edge edge, int heightTwips, QWidget* bar = nullptr);

signals:
    void clientAreaResized();
    void settled();

protected:
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(bool& cancel) { Q_UNUSED(cancel); }

    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize clientSize() const;
    // The size inside the window frame that the place asked for takes with
    // these margins of the window frame.
    QSize askedSize(const QSize& margins) const;
    // Sizes the window to what was asked once the window system's frame
    // around it is known; true when that took a resize.
    bool fitToFrame();
    void settleLater();
    void settleNow();
    // The window system's frame around the window; null while there is none.
    QSize decoration() const;

    QMdiArea* m_area;
    QVBoxLayout* m_layout;
    int m_topBars = 0;
    bool m_loaded = false;
    // The outer place asked for; applied again once the window system has
    // put its frame around the window, whose size is unknown before.
    QRect m_outer;
    // A place restored in place of m_outer (inside the window frame), and
    // the smallest size it gets with the window frame around it.
    QRect m_place;
    QSize m_smallestOuter;
    QSize m_asked; // the size inside the frame this asked for
    bool m_outerFitted = false;
    bool m_fitPending = false; // the fitted size asked for, not yet given
    bool m_settled = false;
    QTimer* m_settle;
};

} // namespace toolkit
