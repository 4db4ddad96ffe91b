#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ExportFields.h"
#include "verbdata/VerbRecord.h"

namespace exchange {

// Writes CSV as RFC 4180 has it: CRLF line ends, a cell in double quotes
// when it holds a comma, a double quote, CR, LF or a tab (the tab because
// the reader tells comma from tab separated files by the first line), with
// its quotes doubled; a row whose only cell is empty is written as "" so
// that it is not a blank line. UTF-8 after a byte-order mark, which Japanese
// spreadsheets need to read the accents and kanji as UTF-8.
//
// Formula-safe cells: a cell beginning with = + - @, a tab or a carriage
// return would be taken as a formula by a spreadsheet; it is written with
// an apostrophe in front ('=SUM(A1)), the usual safe form. A cell that
// begins with an apostrophe of its own gets one more. The reader removes
// one leading apostrophe from every cell, so each text reads back as it was.
// Whether a cell beginning with `first` is written with an apostrophe in
// front: the signs a spreadsheet takes for a formula, and the apostrophe
// itself. The reader takes off exactly these guards.
constexpr bool guardedStart(char first)
{
    switch (first) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
    case '\'':
        return true;
    default:
        return false;
    }
}

class CsvWriter {
public:
    CsvWriter();

    // Adds the next cell of the current row.
    void cell(std::u16string_view text);
    // The same for a text in UTF-8.
    void cellUtf8(std::string_view text);
    // Ends the current row.
    void endRow();

    // The heading row of the 53 field names.
    void headingRow();
    // One row of a record's fields.
    void row(const ExportFields& fields);

    void reserve(std::size_t bytes) { out_.reserve(bytes); }

    // What is written since the start or the last clear().
    const std::string& bytes() const { return out_; }
    std::string take() { return std::move(out_); }
    // Forgets what is written (handed on), keeping its room.
    void clear() { out_.clear(); }

private:
    std::string out_;
    std::string scratch_;
    int cellsInRow_ = 0;
    bool lastWasEmpty_ = false;
};

// The table as CSV: the heading row of the 53 field names, then one row per
// record, each field without its filling blanks.
std::string csvText(std::span<const verbdata::VerbRecord> records);
// The same of a table's stored records, read in blocks.
std::string csvText(const StoredRecords& records);

} // namespace exchange
