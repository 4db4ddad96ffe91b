#pragma once

#include <QRect>
#include <QWidget>
#include <QtGlobal>

#include <functional>

class QMdiSubWindow;

namespace toolkit {

class MdiFrame;

// Naming in the toolkit: the forms' own properties and methods are
// PascalCase (Load, ScaleWidth, FormState, WidthTwips, SelText), and every
// position or size among them is in twips. None takes a name that the Qt
// class beneath has in any case, so that a call never lands on Qt's member
// of the same name in pixels or with another meaning; where the forms' name
// is taken (width, windowState, value), the property says what it is, and
// Qt's is deleted here. Plain Qt-style names (setCaption, setBackColor) are
// Qt's conventions for what Qt has no member of.
//
// A child window of the frame. The form is the content widget; the window around
// it (caption, border, state) is a QMdiSubWindow made here.
//
// The window stays hidden until Load(), so Form_Load() always runs before it is
// first shown; Load() then shows it, as child windows appear once created.
class ChildForm : public QWidget {
    Q_OBJECT
public:
    enum class Border { Sizable, FixedSingle };
    enum WindowState { vbNormal = 0, vbMinimized = 1 };

    ChildForm(MdiFrame* frame, Border border);

    // Sets the form's objectName and its window's, which is the name + "_window".
    // A plain setObjectName() renames the window as well.
    void setFormName(const QString& name);

    MdiFrame* frame() const { return m_frame; }
    QMdiSubWindow* subWindow() const { return m_window; }

    // Runs Form_Load() on first use only, then shows the window.
    void Load();
    bool isLoaded() const { return m_load == LoadState::Loaded; }

    // Both states load the form first and leave the window shown.
    void SetFormState(int state);
    int FormState() const;
    // The window's state is the form's; the content widget's own is not used.
    void setWindowState(int) = delete;
    int windowState() const = delete;
    // Shows the window normal and makes it the active child.
    void Show();
    // Makes the window the active child, in whatever state it is.
    void activate();
    bool isActiveChild() const;

    void setCaption(const QString& caption);
    void setIcon(const QIcon& icon);
    void setBackColor(quint32 value);

    // Outer position and size of the window within the frame's area, in twips.
    void SetTopTwips(int twips);
    void SetLeftTwips(int twips);
    void SetWidthTwips(int twips);
    void SetHeightTwips(int twips);
    int TopTwips() const;
    int LeftTwips() const;
    int WidthTwips() const;
    int HeightTwips() const;
    // Runs `place` (which sets the window's place from the frame's client
    // area) now, and again whenever that area changes size until the frame
    // has settled at the size the window system gives it, as long as no one
    // else has moved or sized the window. A place made at start-up, before
    // the window system framed or maximised the frame, so ends as the one
    // `place` gives in the frame the user sees.
    void placeByClientArea(std::function<void()> place);

    // Interior size, in twips.
    int ScaleWidth() const;
    int ScaleHeight() const;

    // Width of a text in the form's font, in twips, rounded.
    int TextWidth(const QString& text) const;
    // Width of so many half-width cells of the font's fixed-pitch face (see
    // halfWidthCell), in twips, rounded: a text's width as the forms
    // measured it, from the count of its single-byte characters plus twice
    // that of its double-byte ones.
    int CellsWidth(int halfWidthCells) const;

    // The control inside this form that has, or last had, the focus.
    QWidget* ActiveControl() const;

protected:
    virtual void Form_Load() {}
    virtual void Form_Resize() {}
    virtual void Form_GotFocus() {}
    virtual void Form_QueryUnload(bool& cancel) { Q_UNUSED(cancel); }

    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class LoadState { NotLoaded, Loading, Loaded };

    void windowActivated(QMdiSubWindow* window);
    void placeAgain();
    void stopPlacing();

    MdiFrame* m_frame;
    QMdiSubWindow* m_window;
    LoadState m_load = LoadState::NotLoaded;
    std::function<void()> m_place;
    QRect m_placed;      // the place it gave
    bool m_stale = false; // the area changed while the window was minimised
    QMetaObject::Connection m_areaResized, m_frameSettled, m_stateChanged;
};

} // namespace toolkit
