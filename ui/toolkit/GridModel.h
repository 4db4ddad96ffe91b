#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace toolkit {

// Cells of a grid with one heading row and one heading column, addressed in grid
// terms (row 0 and column 0 are the headings). The headings are exposed as header
// data, so the view's headers show them and keep them in place; the model's rows
// and columns are the body only. One QString per cell keeps 32,767 rows small.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridModel(int cols, int rows, QObject* parent = nullptr);

    int Rows() const { return static_cast<int>(m_cells.size()); }
    int Cols() const { return m_cols; }
    void setRows(int rows);

    QString cell(int row, int col) const;
    void setCell(int row, int col, const QString& text);

    // Inserts rows before grid row `index` (1 to Rows()), in one insertion.
    void insertRows(int index, const QList<QStringList>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void cornerChanged();

private:
    using Row = QList<QString>;
    Row makeRow(const QStringList& cells) const;

    int m_cols;
    std::vector<Row> m_cells; // m_cells[0] is the heading row
};

} // namespace toolkit
