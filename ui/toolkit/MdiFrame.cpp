#include "MdiFrame.h"

#include "Application.h"
#include "ChildForm.h"
#include "Colors.h"
#include "Twips.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace toolkit {

MdiFrame::MdiFrame(QWidget* parent)
    : QMainWindow(parent)
{
    // A plain container rather than the area itself as central widget, so docked
    // bars get exact heights with no tool-bar margins or handles.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("mdiClient"));
    m_layout = new QVBoxLayout(client);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_area = new QMdiArea(client);
    m_area->setObjectName(QStringLiteral("mdiArea"));
    m_area->setFrameShape(QFrame::NoFrame);
    // A child larger than the frame stays reachable.
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_layout->addWidget(m_area, 1);
    setCentralWidget(client);

    m_area->viewport()->installEventFilter(this);
    // Settled once the events of the window system's framing, maximising
    // and first exposure have all been handled.
    m_settle = new QTimer(this);
    m_settle->setSingleShot(true);
    m_settle->setInterval(0);
    connect(m_settle, &QTimer::timeout, this, &MdiFrame::settleNow);
}

void MdiFrame::Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    Form_Load();
}

QSize MdiFrame::clientSize() const
{
    if (isVisible())
        return m_area->viewport()->size();
    // Before the first show nothing has been laid out, and hidden widgets get no
    // resize events: place the layouts by hand for the size set so far.
    if (layout()) {
        layout()->activate();
        layout()->setGeometry(rect());
    }
    m_layout->activate();
    m_layout->setGeometry(centralWidget()->rect());
    return m_area->contentsRect().size();
}

int MdiFrame::ScaleWidth() const
{
    return pixelsToTwips(clientSize().width());
}

int MdiFrame::ScaleHeight() const
{
    return pixelsToTwips(clientSize().height());
}

ChildForm* MdiFrame::ActiveForm() const
{
    QMdiSubWindow* window = m_area->currentSubWindow();
    return window ? qobject_cast<ChildForm*>(window->widget()) : nullptr;
}

void MdiFrame::setBackColor(quint32 value)
{
    m_area->setBackground(vbColor(value));
}

void MdiFrame::setTwipsGeometry(int left, int top, int width, int height)
{
    m_outer = twipsRect(left, top, width, height);
    m_place = QRect();
    // Frame margins are known only once the window system decorates the window.
    const QSize margins = decoration();
    m_outerFitted = !margins.isNull();
    move(m_outer.topLeft());
    m_asked = askedSize(margins);
    resize(m_asked);
}

QRect MdiFrame::placeFor(const QRect& geometry) const
{
    const QSize smallest = m_outer.isValid() ? m_outer.size() : m_smallestOuter;
    return QRect(geometry.topLeft(), geometry.size().expandedTo(smallest - decoration()));
}

void MdiFrame::setPlace(const QRect& geometry)
{
    if (m_outer.isValid())
        m_smallestOuter = m_outer.size();
    m_outer = QRect();
    m_place = geometry;
    // A place is what it was inside the window frame; only the smallest
    // size waits for the frame's margins.
    const QSize margins = decoration();
    m_outerFitted = m_smallestOuter.isEmpty() || !margins.isNull();
    m_asked = askedSize(margins);
    setGeometry(QRect(geometry.topLeft(), m_asked));
}

QSize MdiFrame::askedSize(const QSize& margins) const
{
    if (m_place.isValid())
        return m_place.size().expandedTo(m_smallestOuter - margins);
    return m_outer.size() - margins;
}

bool MdiFrame::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize)
        m_fitPending = false;
    if (type == QEvent::Move || type == QEvent::Resize)
        fitToFrame();
    if (!m_settled) {
        if (type == QEvent::Show) {
            // Its exposure starts the last turn before it has settled.
            if (QWindow* window = windowHandle())
                window->installEventFilter(this);
            settleLater();
        } else if ((type == QEvent::Resize || type == QEvent::Move || type == QEvent::WindowStateChange)
            && isVisible()) {
            settleLater();
        }
    }
    return handled;
}

bool MdiFrame::fitToFrame()
{
    if (m_outerFitted || !(m_outer.isValid() || m_place.isValid()))
        return false;
    if (size() != m_asked) {
        // Someone else sized the window (the user, a session): theirs stands.
        m_outerFitted = true;
        return false;
    }
    const QSize margins = decoration();
    if (margins.isNull())
        return false;
    m_outerFitted = true;
    m_asked = askedSize(margins);
    if (size() == m_asked)
        return false;
    m_fitPending = true;
    resize(m_asked);
    return true;
}

bool MdiFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_settled) {
        if (watched == m_area->viewport() && event->type() == QEvent::Resize) {
            settleLater();
            emit clientAreaResized();
        } else if (watched == windowHandle() && event->type() == QEvent::Expose) {
            settleLater();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MdiFrame::settleLater()
{
    if (!m_settled)
        m_settle->start();
}

void MdiFrame::settleNow()
{
    QWindow* window = windowHandle();
    // Not before it is on the screen: its exposure comes back here.
    if (m_settled || !isVisible() || !window || !window->isExposed() || m_fitPending)
        return;
    // A window manager that framed the window in place moved nothing, so
    // the margins may be news here; the fitted size is one more turn.
    if (fitToFrame())
        return;
    m_settled = true;
    window->removeEventFilter(this);
    emit settled();
}

QSize MdiFrame::decoration() const
{
    // A window manager's frame reaches above the window (its title bar) or
    // to its left. Without one, Qt's margins are only the X window's size
    // that the program has yet to read of, on the right and at the bottom,
    // and fitting to them would shrink the window the user just enlarged.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (outer.top() >= inner.top() && outer.left() >= inner.left())
        return QSize(0, 0);
    return outer.size() - inner.size();
}

QWidget* MdiFrame::addDockedBar(Qt::Edge edge, int heightTwips, QWidget* bar)
{
    if (!bar)
        bar = new QWidget;
    bar->setFixedHeight(twipsToPixels(heightTwips));
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (edge == Qt::TopEdge)
        m_layout->insertWidget(m_topBars++, bar);
    else
        m_layout->addWidget(bar);
    return bar;
}

void MdiFrame::closeEvent(QCloseEvent* event)
{
    bool cancel = false;
    if (!hasEnded())
        Form_QueryUnload(cancel);
    event->setAccepted(!cancel);
}

} // namespace toolkit
