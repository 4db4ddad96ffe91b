#include "GridAccessible.h"

#include "Grid.h"
#include "GridModel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHeaderView>

namespace toolkit {

namespace {

// Set while Qt makes its own interface for a grid, which this one holds.
bool makingQtsOwn = false;

QAccessibleInterface* gridFactory(const QString&, QObject* object)
{
    auto* grid = qobject_cast<Grid*>(object);
    if (!grid || makingQtsOwn)
        return nullptr;
    makingQtsOwn = true;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(object);
    makingQtsOwn = false;
    if (!table || !table->tableInterface())
        return nullptr;
    return new GridAccessible(grid, table);
}

// The corner cell: the heading of the number column.
class CornerHeading : public QAccessibleInterface {
public:
    CornerHeading(Grid* grid, QAccessibleInterface* table)
        : grid_(grid)
        , table_(table)
    {
    }

    bool isValid() const override { return grid_ != nullptr; }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return table_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return grid_ && t == QAccessible::Name ? grid_->TextMatrix(0, 0) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!grid_)
            return {};
        const QAbstractButton* corner = grid_->findChild<QAbstractButton*>();
        if (!corner)
            return {};
        return QRect(corner->mapToGlobal(QPoint(0, 0)), corner->size());
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QAccessible::State state() const override { return {}; }

private:
    QPointer<Grid> grid_;
    QAccessibleInterface* table_;
};

} // namespace

void GridAccessible::install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(gridFactory);
}

GridAccessible::GridAccessible(Grid* grid, QAccessibleInterface* table)
    : grid_(grid)
    , table_(table)
{
}

GridAccessible::~GridAccessible()
{
    // Qt's table goes first: the cells stop asking it for theirs.
    for (const auto& [place, cell] : spokenCells_)
        cell->detach();
    for (const auto& [place, cell] : spokenCells_)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cell));
    if (corner_)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(corner_));
    // Qt's own interface goes with this one.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(table_));
}

QAccessibleInterface* GridAccessible::corner() const
{
    if (!corner_) {
        corner_ = new CornerHeading(grid_, const_cast<GridAccessible*>(this));
        QAccessible::registerAccessibleInterface(corner_);
    }
    return corner_;
}

bool GridAccessible::isValid() const { return grid_ && table_->isValid(); }
QObject* GridAccessible::object() const { return table_->object(); }
QWindow* GridAccessible::window() const { return table_->window(); }

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> GridAccessible::relations(QAccessible::Relation match) const
{
    return table_->relations(match);
}

QAccessibleInterface* GridAccessible::focusChild() const { return spoken(table_->focusChild()); }

QAccessibleInterface* GridAccessible::childAt(int x, int y) const
{
    if (corner()->rect().contains(x, y))
        return corner();
    return spoken(table_->childAt(x, y));
}

QAccessibleInterface* GridAccessible::spoken(QAccessibleInterface* cell) const
{
    if (!grid_ || !cell || cell->role() != QAccessible::Cell || !cell->tableCellInterface())
        return cell;
    const int row = cell->tableCellInterface()->rowIndex();
    const int column = cell->tableCellInterface()->columnIndex();
    const TextLanguage* language = grid_->colLanguage(column + 1);
    if (!language)
        return cell;
    SpokenInterface*& made = spokenCells_[{row, column}];
    if (!made) {
        QAccessibleInterface* own = table_;
        made = new SpokenInterface(
            [own, row, column]() -> QAccessibleInterface* {
                QAccessibleTableInterface* t = own->tableInterface();
                return t ? t->cellAt(row, column) : nullptr;
            },
            *language);
        QAccessible::registerAccessibleInterface(made);
    }
    return made;
}

QAccessibleInterface* GridAccessible::parent() const { return table_->parent(); }

// Qt's table counts the corner as child 0 when both headings are there.
QAccessibleInterface* GridAccessible::child(int index) const
{
    return index == 0 && table_->childCount() > 0 ? corner() : spoken(table_->child(index));
}

int GridAccessible::childCount() const { return table_->childCount(); }

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (child && child == corner_)
        return 0;
    for (const auto& [place, cell] : spokenCells_)
        if (cell == child) {
            QAccessibleTableInterface* t = table();
            return t ? table_->indexOfChild(t->cellAt(place.first, place.second)) : -1;
        }
    return table_->indexOfChild(child);
}

QString GridAccessible::text(QAccessible::Text t) const { return table_->text(t); }
void GridAccessible::setText(QAccessible::Text t, const QString& text) { table_->setText(t, text); }
QRect GridAccessible::rect() const { return table_->rect(); }
QAccessible::Role GridAccessible::role() const { return table_->role(); }
QAccessible::State GridAccessible::state() const { return table_->state(); }

void* GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return table() ? static_cast<QAccessibleTableInterface*>(this) : nullptr;
    return table_->interface_cast(type);
}

QAccessibleInterface* GridAccessible::caption() const { return table()->caption(); }
QAccessibleInterface* GridAccessible::summary() const { return table()->summary(); }
QAccessibleInterface* GridAccessible::cellAt(int row, int column) const { return spoken(table()->cellAt(row, column)); }
int GridAccessible::selectedCellCount() const { return table()->selectedCellCount(); }

QList<QAccessibleInterface*> GridAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells = table()->selectedCells();
    for (QAccessibleInterface*& cell : cells)
        cell = spoken(cell);
    return cells;
}

QString GridAccessible::columnDescription(int column) const { return table()->columnDescription(column); }
QString GridAccessible::rowDescription(int row) const { return table()->rowDescription(row); }
int GridAccessible::selectedColumnCount() const { return table()->selectedColumnCount(); }
int GridAccessible::selectedRowCount() const { return table()->selectedRowCount(); }
int GridAccessible::columnCount() const { return table()->columnCount(); }
int GridAccessible::rowCount() const { return table()->rowCount(); }
QList<int> GridAccessible::selectedColumns() const { return table()->selectedColumns(); }
QList<int> GridAccessible::selectedRows() const { return table()->selectedRows(); }
bool GridAccessible::isColumnSelected(int column) const { return table()->isColumnSelected(column); }
bool GridAccessible::isRowSelected(int row) const { return table()->isRowSelected(row); }
bool GridAccessible::selectRow(int row) { return table()->selectRow(row); }
bool GridAccessible::selectColumn(int column) { return table()->selectColumn(column); }
bool GridAccessible::unselectRow(int row) { return table()->unselectRow(row); }
bool GridAccessible::unselectColumn(int column) { return table()->unselectColumn(column); }
void GridAccessible::modelChange(QAccessibleTableModelChangeEvent* event) { table()->modelChange(event); }

} // namespace toolkit
