#pragma once

#include <QAccessibleInterface>
#include <QPointer>

#include "Accessible.h"

#include <map>
#include <utility>

namespace toolkit {

class Grid;

// What screen readers reach of a grid: Qt's own table interface, except
// that the corner cell (0, 0), which Qt leaves nameless, is a column heading
// named by its text ("番号").
//
// Qt makes its table interface for a table view itself; this one holds it
// and hands every question to it but those about the corner, and gives the
// cells of a column with a language (the Spanish words) that language in
// their text attributes.
class GridAccessible : public QAccessibleInterface, public QAccessibleTableInterface {
public:
    // Makes the grids' interfaces from now on.
    static void install();

    GridAccessible(Grid* grid, QAccessibleInterface* table);
    ~GridAccessible() override;

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    QAccessibleInterface* corner() const;
    QAccessibleTableInterface* table() const { return table_->tableInterface(); }
    // A cell as it is read: Qt's own, or one with its column's language.
    QAccessibleInterface* spoken(QAccessibleInterface* cell) const;

    QPointer<Grid> grid_;
    QAccessibleInterface* table_;
    mutable QAccessibleInterface* corner_ = nullptr;
    // By row and column; each asks Qt for its cell anew, as Qt replaces its
    // cells when rows come and go.
    mutable std::map<std::pair<int, int>, SpokenInterface*> spokenCells_;
};

} // namespace toolkit
