#include "ChildForm.h"

#include "Application.h"
#include "Colors.h"
#include "Fonts.h"
#include "MdiFrame.h"
#include "Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetricsF>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QTimer>

#include <cmath>

namespace toolkit {

ChildForm::ChildForm(MdiFrame* frame, Border border)
    : m_frame(frame)
{
    m_window = new QMdiSubWindow;
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setWidget(this);

    Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (border == Border::Sizable)
        flags |= Qt::WindowMaximizeButtonHint;
    else
        flags |= Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint; // QMdiSubWindow: no resizing
    m_window->setWindowFlags(flags);

    frame->area()->addSubWindow(m_window);
    // Explicitly hidden, so showing the frame does not show a form not yet loaded.
    m_window->hide();

    connect(this, &QObject::objectNameChanged, m_window,
        [this](const QString& name) { m_window->setObjectName(name + QStringLiteral("_window")); });
    connect(frame->area(), &QMdiArea::subWindowActivated, this, &ChildForm::windowActivated);

    // Ctrl+F4 closes a child window on every desktop, as on Windows; the
    // platform's own close key (Ctrl+W on X11) stays the window's as well.
    const QKeySequence ctrlF4(Qt::CTRL | Qt::Key_F4);
    if (!QKeySequence::keyBindings(QKeySequence::Close).contains(ctrlF4)) {
        auto* close = new QShortcut(ctrlF4, this);
        close->setContext(Qt::WidgetWithChildrenShortcut);
        connect(close, &QShortcut::activated, m_window, &QWidget::close);
    }
}

void ChildForm::setFormName(const QString& name)
{
    setObjectName(name);
}

void ChildForm::Load()
{
    if (m_load != LoadState::NotLoaded)
        return;
    m_load = LoadState::Loading;
    Form_Load();
    m_load = LoadState::Loaded;
    if (!hasEnded() && m_window->isHidden())
        m_window->show();
}

void ChildForm::SetFormState(int state)
{
    Load();
    if (state == vbMinimized) {
        m_window->showMinimized();
        // A minimised window gives way: the user goes on in the window that
        // is still open, as on a desktop.
        QMdiArea* area = m_frame->area();
        if (area->activeSubWindow() == m_window) {
            const QList<QMdiSubWindow*> stacked = area->subWindowList(QMdiArea::StackingOrder);
            for (auto it = stacked.crbegin(); it != stacked.crend(); ++it)
                if (*it != m_window && (*it)->isVisible() && !(*it)->isMinimized()) {
                    area->setActiveSubWindow(*it);
                    break;
                }
        }
    } else {
        m_window->showNormal();
    }
}

int ChildForm::FormState() const
{
    return m_window->isMinimized() ? vbMinimized : vbNormal;
}

void ChildForm::Show()
{
    SetFormState(vbNormal);
    m_frame->area()->setActiveSubWindow(m_window);
}

void ChildForm::activate()
{
    m_frame->area()->setActiveSubWindow(m_window);
}

bool ChildForm::isActiveChild() const
{
    return m_frame->area()->currentSubWindow() == m_window;
}

void ChildForm::setCaption(const QString& caption)
{
    m_window->setWindowTitle(caption);
}

void ChildForm::setIcon(const QIcon& icon)
{
    m_window->setWindowIcon(icon);
}

void ChildForm::setBackColor(quint32 value)
{
    toolkit::setBackColor(this, value);
}

void ChildForm::SetTopTwips(int twips)
{
    m_window->move(m_window->x(), twipsToPixels(twips));
}

void ChildForm::SetLeftTwips(int twips)
{
    m_window->move(twipsToPixels(twips), m_window->y());
}

void ChildForm::SetWidthTwips(int twips)
{
    m_window->resize(twipsToPixels(twips), m_window->height());
}

void ChildForm::SetHeightTwips(int twips)
{
    m_window->resize(m_window->width(), twipsToPixels(twips));
}

int ChildForm::TopTwips() const { return pixelsToTwips(m_window->y()); }
int ChildForm::LeftTwips() const { return pixelsToTwips(m_window->x()); }
int ChildForm::WidthTwips() const { return pixelsToTwips(m_window->width()); }
int ChildForm::HeightTwips() const { return pixelsToTwips(m_window->height()); }

void ChildForm::placeByClientArea(std::function<void()> place)
{
    stopPlacing();
    place();
    if (m_frame->isSettled())
        return;
    m_place = std::move(place);
    m_placed = m_window->geometry();
    m_areaResized = connect(m_frame, &MdiFrame::clientAreaResized, this, &ChildForm::placeAgain);
    m_frameSettled = connect(m_frame, &MdiFrame::settled, this, [this] {
        // Minimised meanwhile: placed once more as it is restored.
        if (!m_stale)
            stopPlacing();
    });
    m_stateChanged = connect(m_window, &QMdiSubWindow::windowStateChanged, this, [this] {
        if (m_stale && !m_window->isMinimized()) {
            // The state changes before the window takes back its place:
            // placed once that is done.
            QTimer::singleShot(0, this, [this] {
                if (!m_place || m_window->isMinimized())
                    return;
                placeAgain();
                if (m_frame->isSettled())
                    stopPlacing();
            });
        }
    });
}

void ChildForm::placeAgain()
{
    if (!m_place)
        return;
    if (m_window->isMinimized()) {
        m_stale = true;
        return;
    }
    if (m_window->geometry() != m_placed || m_window->isMaximized()) {
        // Someone else placed it: theirs stands.
        stopPlacing();
        return;
    }
    m_stale = false;
    m_place();
    m_placed = m_window->geometry();
}

void ChildForm::stopPlacing()
{
    m_place = nullptr;
    m_stale = false;
    disconnect(m_areaResized);
    disconnect(m_frameSettled);
    disconnect(m_stateChanged);
}

int ChildForm::ScaleWidth() const { return pixelsToTwips(width()); }
int ChildForm::ScaleHeight() const { return pixelsToTwips(height()); }

int ChildForm::TextWidth(const QString& text) const
{
    return static_cast<int>(std::lround(QFontMetricsF(font()).horizontalAdvance(text) * TwipsPerPixel));
}

int ChildForm::CellsWidth(int halfWidthCells) const
{
    return static_cast<int>(std::lround(halfWidthCells * halfWidthCell(font()) * TwipsPerPixel));
}

QWidget* ChildForm::ActiveControl() const
{
    // focusWidget() remembers the focused descendant even while another window
    // (a menu, a message box) is active.
    QWidget* widget = focusWidget();
    return widget && widget != this && isAncestorOf(widget) ? widget : nullptr;
}

void ChildForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void ChildForm::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    Form_GotFocus();
}

void ChildForm::windowActivated(QMdiSubWindow* window)
{
    if (window != m_window)
        return;
    // Activation moves the focus to the last focused control, if any; with none
    // it lands on the window itself, which counts as the form getting the focus.
    // Focus on the form widget is reported by focusInEvent already.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || focused == m_window)
        Form_GotFocus();
}

void ChildForm::closeEvent(QCloseEvent* event)
{
    // QMdiSubWindow asks its widget first, so refusing here keeps the window.
    bool cancel = false;
    if (!hasEnded())
        Form_QueryUnload(cancel);
    event->setAccepted(!cancel);
}

} // namespace toolkit
