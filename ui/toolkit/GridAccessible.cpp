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

QAccessibleInterface* GridAccessible::focusChild() const { return table_->focusChild(); }

QAccessibleInterface* GridAccessible::childAt(int x, int y) const
{
    if (corner()->rect().contains(x, y))
        return corner();
    return table_->childAt(x, y);
}

QAccessibleInterface* GridAccessible::parent() const { return table_->parent(); }

// Qt's table counts the corner as child 0 when both headings are there.
QAccessibleInterface* GridAccessible::child(int index) const
{
    return index == 0 && table_->childCount() > 0 ? corner() : table_->child(index);
}

int GridAccessible::childCount() const { return table_->childCount(); }

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    return child && child == corner_ ? 0 : table_->indexOfChild(child);
}

QString GridAccessible::text(QAccessible::Text t) const { return table_->text(t); }
void GridAccessible::setText(QAccessible::Text t, const QString& text) { table_->setText(t, text); }
QRect GridAccessible::rect() const { return table_->rect(); }
QAccessible::Role GridAccessible::role() const { return table_->role(); }
QAccessible::State GridAccessible::state() const { return table_->state(); }

void* GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return table_->interface_cast(type);
}

} // namespace toolkit
