#include "toolkit/GridModel.h"

#include <algorithm>

namespace toolkit {

GridModel::GridModel(int cols, int rows, QObject* parent)
    : QAbstractTableModel(parent)
    , m_cols(std::max(1, cols))
{
    m_cells.assign(static_cast<size_t>(std::max(1, rows)), Row(m_cols));
}

void GridModel::setRows(int rows)
{
    rows = std::max(1, rows);
    const int current = Rows();
    if (rows > current) {
        beginInsertRows({}, current - 1, rows - 2);
        m_cells.resize(static_cast<size_t>(rows), Row(m_cols));
        endInsertRows();
    } else if (rows < current) {
        beginRemoveRows({}, rows - 1, current - 2);
        m_cells.resize(static_cast<size_t>(rows));
        endRemoveRows();
    }
}

QString GridModel::cell(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        return {};
    return m_cells[static_cast<size_t>(row)][col];
}

void GridModel::setCell(int row, int col, const QString& text)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        return;
    m_cells[static_cast<size_t>(row)][col] = text;
    if (row == 0 && col == 0) {
        emit cornerChanged();
    } else if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col - 1, col - 1);
    } else if (col == 0) {
        emit headerDataChanged(Qt::Vertical, row - 1, row - 1);
    } else {
        const QModelIndex changed = index(row - 1, col - 1);
        emit dataChanged(changed, changed, {Qt::DisplayRole});
    }
}

GridModel::Row GridModel::makeRow(const QStringList& cells) const
{
    Row row(m_cols);
    const int n = std::min<int>(m_cols, static_cast<int>(cells.size()));
    for (int c = 0; c < n; ++c)
        row[c] = cells[c];
    return row;
}

void GridModel::insertRows(int index, const QList<QStringList>& rows)
{
    if (rows.isEmpty())
        return;
    index = std::clamp(index, 1, Rows());
    const int count = static_cast<int>(rows.size());
    beginInsertRows({}, index - 1, index - 1 + count - 1);
    std::vector<Row> made;
    made.reserve(static_cast<size_t>(count));
    for (const QStringList& cells : rows)
        made.push_back(makeRow(cells));
    m_cells.insert(m_cells.begin() + index, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    endInsertRows();
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Rows() - 1;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols - 1;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return cell(index.row() + 1, index.column() + 1);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    return orientation == Qt::Horizontal ? cell(0, section + 1) : cell(section + 1, 0);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace toolkit
