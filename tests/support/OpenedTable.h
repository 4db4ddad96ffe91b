#pragma once

// The editing layer's views as plain objects, and a table opened through
// them as the windows open it, for the tests that watch what a window
// would show.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "editing/ModRecord.h"

namespace support {

class FakeCard : public editing::CardView {
public:
    std::array<std::u16string, verbdata::VerbRecord::FieldCount> fields;
    void setFieldText(int index, const std::u16string& text) override { fields.at(index) = text; }
    std::u16string fieldText(int index) const override { return fields.at(index); }
};

// The heading row, a row per record, the new-entry row; cells by column.
class FakeList : public editing::ListView {
public:
    using Row = std::array<std::u16string, 6>;
    std::vector<Row> rows{Row{}, Row{}};
    void setCell(int row, int column, const std::u16string& text) override { rows.at(row).at(column) = text; }
    void insertRow(const std::u16string&, int index) override { rows.insert(rows.begin() + index, Row{}); }
    void removeLastRow(int index) override
    {
        rows.resize(static_cast<std::size_t>(index) + 1);
        rows.back() = Row{};
    }
    // The first field's text, filling cut, of each record's row.
    std::vector<std::u16string> infinitives() const
    {
        std::vector<std::u16string> out;
        for (std::size_t r = 1; r + 1 < rows.size(); ++r)
            out.emplace_back(verbdata::withoutFilling(rows[r][1]));
        return out;
    }
};

class FakeIndicator : public editing::RecordIndicator {
public:
    std::u16string label;
    int maximum = 0;
    int position = 0;
    void setLabel(const std::u16string& text) override { label = text; }
    void setMaximum(int m) override { maximum = m; }
    void setPosition(int p) override { position = p; }
};

// A program's views on one table: opened, the list filled, the card on record n.
struct OpenedTable {
    FakeCard card;
    FakeList list;
    FakeIndicator indicator;
    editing::ModRecord rec;

    void open(const std::string& path, int n)
    {
        rec.attachCard(&card);
        rec.attachList(&list);
        rec.attachIndicator(&indicator);
        rec.OpenDataFile(path);
        rec.ReadListRows([&](int first, int count, const char16_t* cells) {
            for (int i = 0; i < count; ++i) {
                FakeList::Row row;
                row[0] = editing::listForm(first + i);
                for (int f = 0; f < editing::ModRecord::ListFields; ++f)
                    row[static_cast<std::size_t>(f) + 1] =
                        std::u16string(cells + (i * editing::ModRecord::ListFields + f) * editing::ModRecord::ListFieldWidth,
                                       editing::ModRecord::ListFieldWidth);
                list.rows.insert(list.rows.end() - 1, row);
            }
        });
        indicator.maximum = rec.recordCount();
        rec.GoToRecord(n);
        indicator.position = n;
    }
};

} // namespace support
