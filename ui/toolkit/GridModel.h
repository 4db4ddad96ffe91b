#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace toolkit {

// The cells of one grid row packed in one block: the cells' lengths, then
// their characters one after the other. A full list is 32,767 rows of six
// short cells, so one allocation per row instead of one per cell keeps it
// small and quick to fill and to free. A row with every cell empty holds
// no block at all.
class PackedRow {
public:
    PackedRow() = default;
    PackedRow(int cols, const QStringView* cells, int count);

    QStringView cell(int cols, int col) const;
    // This row with cell `col` replaced.
    PackedRow with(int cols, int col, QStringView text) const;

private:
    std::unique_ptr<char16_t[]> m_data;
};

// Rows built before they go into a grid in one insertion, in the form the
// grid keeps them: nothing is copied again on the way in.
class GridRows {
public:
    explicit GridRows(int cols);

    void reserve(std::size_t rows) { m_rows.reserve(rows); }
    // Cells past the grid's columns are dropped; missing ones are empty.
    void append(const QStringView* cells, int count);
    void append(std::initializer_list<QStringView> cells)
    {
        append(cells.begin(), static_cast<int>(cells.size()));
    }
    void append(const QStringList& cells);
    std::size_t size() const { return m_rows.size(); }
    int cols() const { return m_cols; }

private:
    friend class GridModel;
    int m_cols;
    std::vector<PackedRow> m_rows;
};

// Cells of a grid with one heading row and one heading column, addressed in grid
// terms (row 0 and column 0 are the headings). The headings are exposed as header
// data, so the view's headers show them and keep them in place; the model's rows
// and columns are the body only.
class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    GridModel(int cols, int rows, QObject* parent = nullptr);

    int Rows() const { return static_cast<int>(m_cells.size()); }
    int Cols() const { return m_cols; }
    void setRows(int rows);

    QString cell(int row, int col) const;
    // Setting a cell to the text it holds signals nothing: views have
    // nothing to show again, and headings nothing to measure again.
    void setCell(int row, int col, const QString& text);

    // What a screen reader says for column `col`'s heading where its
    // caption says nothing (a blank heading).
    void setHeadingName(int col, const QString& name);

    // Inserts rows before grid row `index` (1 to Rows()), in one insertion.
    void insertRows(int index, const QList<QStringList>& rows);
    void insertRows(int index, GridRows&& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void cornerChanged();

private:
    QStringView cellView(int row, int col) const;

    int m_cols;
    std::vector<PackedRow> m_cells; // m_cells[0] is the heading row
    QStringList m_headingNames;
};

} // namespace toolkit
