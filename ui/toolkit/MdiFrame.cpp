#include "MdiFrame.h"

#include "Application.h"
#include "ChildForm.h"
#include "Colors.h"
#include "Twips.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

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
    // Frame margins are known only once the window system decorates the window.
    const QSize margins = frameGeometry().size() - geometry().size();
    m_outerFitted = margins.width() > 0 || margins.height() > 0;
    move(m_outer.topLeft());
    resize(m_outer.size() - margins);
}

void MdiFrame::setPlace(const QRect& geometry)
{
    m_outer = QRect();
    m_outerFitted = true;
    setGeometry(geometry);
}

bool MdiFrame::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    if (!m_outerFitted && m_outer.isValid()
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QSize margins = frameGeometry().size() - geometry().size();
        if (margins.width() > 0 || margins.height() > 0) {
            m_outerFitted = true;
            resize(m_outer.size() - margins);
        }
    }
    return handled;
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
