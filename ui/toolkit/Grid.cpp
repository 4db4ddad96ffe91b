#include "Grid.h"

#include "Colors.h"
#include "GridAccessible.h"
#include "GridModel.h"
#include "Twips.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStylePainter>

namespace toolkit {

namespace {

constexpr int DefaultColWidthPx = 64;

// The row headings keep the width the grid gives them, so nothing need be
// measured for their size: a plain header would measure up to 200 headings
// each time one of them or the row count changed.
class RowHeadings : public QHeaderView {
public:
    explicit RowHeadings(QWidget* parent)
        : QHeaderView(Qt::Vertical, parent)
    {
    }
    QSize sizeHint() const override { return QSize(minimumWidth(), defaultSectionSize()); }
};

} // namespace

Grid::Grid(int cols, QWidget* parent)
    : QTableView(parent)
    , m_model(new GridModel(cols, 2, this))
{
    GridAccessible::install();
    setVerticalHeader(new RowHeadings(this));
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    // Cells hold fixed-width texts whose filling blanks would otherwise be
    // shown as an ellipsis.
    setTextElideMode(Qt::ElideNone);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);

    QHeaderView* top = horizontalHeader();
    top->setSectionResizeMode(QHeaderView::Interactive);
    top->setDefaultSectionSize(DefaultColWidthPx);
    top->setStretchLastSection(false);
    top->setSectionsClickable(false);
    top->setHighlightSections(false);
    top->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // Fixed, uniform row heights keep 32,767 rows cheap: nothing is measured per row.
    QHeaderView* side = verticalHeader();
    side->setSectionResizeMode(QHeaderView::Fixed);
    side->setSectionsClickable(false);
    side->setHighlightSections(false);
    side->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    side->setFixedWidth(DefaultColWidthPx);
    updateRowHeight();

    followDesktop();

    m_corner = findChild<QAbstractButton*>();
    if (m_corner)
        m_corner->installEventFilter(this);
    connect(m_model, &GridModel::cornerChanged, this, [this] {
        if (m_corner)
            m_corner->update();
    });

    // The number cell opens its row as the row's other cells do: a press
    // makes the row current, a double-click opens it.
    side->viewport()->installEventFilter(this);
    connect(side, &QHeaderView::sectionDoubleClicked, this, [this](int section) {
        if (section >= 0)
            emit DblClick();
    });

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &Grid::currentMoved);
    // The press before a double-click has already moved the current cell.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit DblClick();
    });
    syncCurrent();
}

int Grid::Rows() const { return m_model->Rows(); }
void Grid::setRows(int rows)
{
    m_model->setRows(rows);
    syncCurrent();
}
int Grid::Cols() const { return m_model->Cols(); }

void Grid::setRow(int row)
{
    m_row = row;
    syncLater();
}

void Grid::setCol(int col)
{
    m_col = col;
    syncLater();
}

QString Grid::Text() const
{
    return m_model->cell(m_row, m_col);
}

void Grid::setText(const QString& text)
{
    if (m_syncPending)
        syncCurrent();
    m_model->setCell(m_row, m_col, text);
}

QString Grid::TextMatrix(int row, int col) const
{
    return m_model->cell(row, col);
}

void Grid::setTextMatrix(int row, int col, const QString& text)
{
    m_model->setCell(row, col, text);
}

void Grid::setColWidth(int col, int twips)
{
    const int px = twipsToPixels(twips);
    if (col == 0)
        verticalHeader()->setFixedWidth(px);
    else if (col > 0 && col < Cols())
        horizontalHeader()->resizeSection(col - 1, px);
}

int Grid::ColWidth(int col) const
{
    if (col == 0)
        return pixelsToTwips(verticalHeader()->width());
    if (col > 0 && col < Cols())
        return pixelsToTwips(horizontalHeader()->sectionSize(col - 1));
    return 0;
}

void Grid::AddItem(const QString& text, int index)
{
    m_model->insertRows(index, {text.split(QLatin1Char('\t'))});
    syncCurrent();
}

void Grid::AddItems(const QList<QStringList>& rows, int index)
{
    m_model->insertRows(index, rows);
    syncCurrent();
}

void Grid::AddItems(GridRows&& rows, int index)
{
    m_model->insertRows(index, std::move(rows));
    syncCurrent();
}

void Grid::setCellColors(quint32 back, quint32 fore)
{
    setBackColor(this, back);
    setForeColor(this, fore);
}

void Grid::setColAccessibleName(int col, const QString& name)
{
    m_model->setHeadingName(col, name);
}

void Grid::setColLanguage(int col, TextLanguage language)
{
    m_languages[col] = language;
}

const TextLanguage* Grid::colLanguage(int col) const
{
    const auto found = m_languages.find(col);
    return found == m_languages.end() ? nullptr : &found->second;
}

void Grid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        emit KeyPress(13);
    else if (!event->text().isEmpty())
        emit KeyPress(event->text().at(0).unicode());
    QTableView::keyPressEvent(event);
}

void Grid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateRowHeight();
    if (event->type() == QEvent::ApplicationPaletteChange)
        followDesktop();
}

void Grid::followDesktop()
{
    // The headings keep the system's heading colours, also where no section
    // is drawn, whatever colours the form around the grid has: its face and
    // its text together, so the desktop's theme reads on it.
    const QPalette desktop = QGuiApplication::palette();
    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        QPalette palette = header->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Window, desktop.color(group, QPalette::Button));
            palette.setColor(group, QPalette::WindowText, desktop.color(group, QPalette::ButtonText));
        }
        header->setPalette(palette);
        header->setAutoFillBackground(true);
    }
    // The chosen cell in the desktop's selection colour, darkened (or
    // lightened) as far as its text needs to stay readable.
    QPalette palette = this->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = desktop.color(group, QPalette::HighlightedText);
        palette.setColor(group, QPalette::Highlight, readableOn(desktop.color(group, QPalette::Highlight), text));
    }
    setPalette(palette);
}

bool Grid::event(QEvent* event)
{
    // Whatever reaches the grid (a key, the focus, the posted sync itself)
    // finds the view's current cell where Row and Col say.
    if (m_syncPending && event->type() != QEvent::Paint)
        syncCurrent();
    if (event->type() == QEvent::Show && m_keepColumnsOnShow) {
        // A hidden view scrolls to its current cell when it is shown.
        m_keepColumnsOnShow = false;
        m_keepColumns = true;
        const bool handled = QTableView::event(event);
        m_keepColumns = false;
        return handled;
    }
    return QTableView::event(event);
}

void Grid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!m_keepColumns) {
        QTableView::scrollTo(index, hint);
        return;
    }
    const int left = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(left);
}

void Grid::rowHeadingPressed(int row)
{
    if (row < 1 || row > Rows() - 1)
        return;
    m_row = row;
    if (m_col < 1)
        m_col = 1;
    syncCurrent();
}

bool Grid::viewportEvent(QEvent* event)
{
    if (m_syncPending && event->type() != QEvent::Paint)
        syncCurrent();
    return QTableView::viewportEvent(event);
}

bool Grid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == verticalHeader()->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            rowHeadingPressed(verticalHeader()->logicalIndexAt(press->position().toPoint()) + 1);
            setFocus(Qt::MouseFocusReason);
        }
        return QTableView::eventFilter(watched, event);
    }
    if (watched == m_corner && event->type() == QEvent::Paint) {
        // The corner is cell (0, 0): draw it as a heading with its text.
        QStylePainter painter(m_corner);
        QStyleOptionHeader option;
        option.initFrom(m_corner);
        // The corner button is disabled so it selects nothing; its heading
        // must not look disabled.
        option.palette.setCurrentColorGroup(QPalette::Active);
        option.state |= QStyle::State_Enabled | QStyle::State_Raised;
        option.rect = m_corner->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.orientation = Qt::Horizontal;
        option.text = m_model->cell(0, 0);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        painter.setFont(horizontalHeader()->font());
        painter.drawControl(QStyle::CE_Header, option);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

void Grid::currentMoved(const QModelIndex& current)
{
    if (!current.isValid())
        return;
    m_row = current.row() + 1;
    m_col = current.column() + 1;
}

void Grid::syncLater()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    QMetaObject::invokeMethod(this, [this] {
        if (m_syncPending)
            syncCurrent();
    }, Qt::QueuedConnection);
}

void Grid::syncCurrent()
{
    m_syncPending = false;
    // A heading has no body cell to show as current; the view keeps its own.
    if (m_row < 1 || m_col < 1)
        return;
    const QModelIndex index = m_model->index(m_row - 1, m_col - 1);
    if (index.isValid() && index != currentIndex()) {
        m_keepColumns = true;
        setCurrentIndex(index);
        m_keepColumns = false;
        if (!isVisible())
            m_keepColumnsOnShow = true;
    }
}

void Grid::updateRowHeight()
{
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
}

} // namespace toolkit
