#pragma once

#include <QAccessibleInterface>
#include <QPointer>

namespace toolkit {

class Grid;

// What screen readers reach of a grid: Qt's own table interface, except
// that the corner cell (0, 0), which Qt leaves nameless, is a column heading
// named by its text ("番号").
//
// Qt makes its table interface for a table view itself; this one holds it
// and hands every question to it but those about the corner.
class GridAccessible : public QAccessibleInterface {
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

private:
    QAccessibleInterface* corner() const;

    QPointer<Grid> grid_;
    QAccessibleInterface* table_;
    mutable QAccessibleInterface* corner_ = nullptr;
};

} // namespace toolkit
