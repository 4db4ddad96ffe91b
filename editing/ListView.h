#pragma once

#include <string>

namespace editing {

// The conjugation list as record editing sees it: cells and row insertion.
class ListView {
public:
    virtual ~ListView() = default;
    // Makes (row, column) the current cell and sets its text.
    virtual void setCell(int row, int column, const std::u16string& text) = 0;
    // Inserts a row at `index`, its cells taken from `text` split at tabs.
    virtual void insertRow(const std::u16string& text, int index) = 0;
    // Takes away row `index`, the last record's, so the new-entry row
    // follows the row before it.
    virtual void removeLastRow(int index) = 0;
};

} // namespace editing
