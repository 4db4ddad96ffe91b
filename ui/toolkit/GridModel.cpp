#include "GridModel.h"

#include <algorithm>
#include <cstring>

namespace toolkit {

namespace {

// Each cell's length takes two units at the head of the block, so a cell
// may be of any length.
constexpr std::size_t LengthUnits = 2;

std::uint32_t lengthAt(const char16_t* data, int col)
{
    std::uint32_t n;
    std::memcpy(&n, data + static_cast<std::size_t>(col) * LengthUnits, sizeof n);
    return n;
}

// A zero-filled field's U+0000 are drawn and read out as blanks; the cell
// keeps them as they are.
QString shown(QString text)
{
    if (text.contains(QChar(u'\0')))
        text.replace(QChar(u'\0'), QChar(u' '));
    return text;
}

} // namespace

PackedRow::PackedRow(int cols, const QStringView* cells, int count)
{
    count = std::min(count, cols);
    std::size_t total = 0;
    for (int c = 0; c < count; ++c)
        total += static_cast<std::size_t>(cells[c].size());
    if (total == 0)
        return;
    const std::size_t head = static_cast<std::size_t>(cols) * LengthUnits;
    m_data.reset(new char16_t[head + total]);
    char16_t* out = m_data.get() + head;
    for (int c = 0; c < cols; ++c) {
        const std::uint32_t n = c < count ? static_cast<std::uint32_t>(cells[c].size()) : 0;
        std::memcpy(m_data.get() + static_cast<std::size_t>(c) * LengthUnits, &n, sizeof n);
        if (n > 0)
            std::memcpy(out, cells[c].utf16(), n * sizeof(char16_t));
        out += n;
    }
}

QStringView PackedRow::cell(int cols, int col) const
{
    if (!m_data)
        return {};
    const char16_t* text = m_data.get() + static_cast<std::size_t>(cols) * LengthUnits;
    for (int c = 0; c < col; ++c)
        text += lengthAt(m_data.get(), c);
    return QStringView(text, static_cast<qsizetype>(lengthAt(m_data.get(), col)));
}

PackedRow PackedRow::with(int cols, int col, QStringView text) const
{
    std::vector<QStringView> cells(static_cast<std::size_t>(cols));
    for (int c = 0; c < cols; ++c)
        cells[static_cast<std::size_t>(c)] = c == col ? text : cell(cols, c);
    return PackedRow(cols, cells.data(), cols);
}

GridRows::GridRows(int cols)
    : m_cols(std::max(1, cols))
{
}

void GridRows::append(const QStringView* cells, int count)
{
    m_rows.emplace_back(m_cols, cells, count);
}

void GridRows::append(const QStringList& cells)
{
    std::vector<QStringView> views(cells.begin(), cells.end());
    append(views.data(), static_cast<int>(views.size()));
}

GridModel::GridModel(int cols, int rows, QObject* parent)
    : QAbstractTableModel(parent)
    , m_cols(std::max(1, cols))
{
    m_cells.resize(static_cast<size_t>(std::max(1, rows)));
}

void GridModel::setRows(int rows)
{
    rows = std::max(1, rows);
    const int current = Rows();
    if (rows > current) {
        beginInsertRows({}, current - 1, rows - 2);
        m_cells.resize(static_cast<size_t>(rows));
        endInsertRows();
    } else if (rows < current) {
        beginRemoveRows({}, rows - 1, current - 2);
        m_cells.resize(static_cast<size_t>(rows));
        endRemoveRows();
    }
}

QStringView GridModel::cellView(int row, int col) const
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        return {};
    return m_cells[static_cast<size_t>(row)].cell(m_cols, col);
}

QString GridModel::cell(int row, int col) const
{
    return cellView(row, col).toString();
}

void GridModel::setCell(int row, int col, const QString& text)
{
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        return;
    PackedRow& packed = m_cells[static_cast<size_t>(row)];
    if (packed.cell(m_cols, col) == text)
        return;
    packed = packed.with(m_cols, col, text);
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

void GridModel::insertRows(int index, const QList<QStringList>& rows)
{
    GridRows packed(m_cols);
    packed.reserve(static_cast<std::size_t>(rows.size()));
    for (const QStringList& cells : rows)
        packed.append(cells);
    insertRows(index, std::move(packed));
}

void GridModel::insertRows(int index, GridRows&& rows)
{
    if (rows.m_rows.empty())
        return;
    index = std::clamp(index, 1, Rows());
    const int count = static_cast<int>(rows.m_rows.size());
    beginInsertRows({}, index - 1, index - 1 + count - 1);
    if (rows.m_cols == m_cols) {
        m_cells.insert(m_cells.begin() + index, std::make_move_iterator(rows.m_rows.begin()),
                       std::make_move_iterator(rows.m_rows.end()));
    } else {
        // Built for another width: repacked to this grid's columns.
        std::vector<PackedRow> made;
        made.reserve(rows.m_rows.size());
        std::vector<QStringView> cells(static_cast<std::size_t>(m_cols));
        const int shared = std::min(m_cols, rows.m_cols);
        for (const PackedRow& row : rows.m_rows) {
            for (int c = 0; c < shared; ++c)
                cells[static_cast<std::size_t>(c)] = row.cell(rows.m_cols, c);
            made.emplace_back(m_cols, cells.data(), shared);
        }
        m_cells.insert(m_cells.begin() + index, std::make_move_iterator(made.begin()),
                       std::make_move_iterator(made.end()));
    }
    rows.m_rows.clear();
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
    return shown(cell(index.row() + 1, index.column() + 1));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const QString text = shown(orientation == Qt::Horizontal ? cell(0, section + 1) : cell(section + 1, 0));
    if (role == Qt::AccessibleTextRole && orientation == Qt::Horizontal && text.trimmed().isEmpty()
        && section + 1 < m_headingNames.size())
        return m_headingNames[section + 1];
    return text;
}

void GridModel::setHeadingName(int col, const QString& name)
{
    if (col < 0 || col >= m_cols)
        return;
    while (m_headingNames.size() <= col)
        m_headingNames.append(QString());
    m_headingNames[col] = name;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace toolkit
