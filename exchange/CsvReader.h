#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace verbdata {
class FieldCodec;
}

namespace exchange {

enum class CsvEncoding { Utf8, Utf8WithBom, Utf16, Cp932 };

// One record of the file. `number` counts records as a spreadsheet counts
// rows, from 1: the heading and blank lines count, and a cell holding line
// breaks does not start a new one. `line` is the line of the file where the
// record begins, as a text editor counts.
struct CsvRow {
    std::int64_t number = 0;
    std::int64_t line = 0;
    std::vector<std::u16string> cells;
};

// What stops the reading: only an unterminated quote does, since the rest
// of the file would be one cell.
struct CsvError {
    enum class Kind { UnterminatedQuote };
    Kind kind;
    std::int64_t row;  // the record where the quote opens
    std::int64_t line; // the line where it opens
};

// Reads CSV in one pass over the bytes, a record at a time.
//
// Encoding: a UTF-8 byte-order mark, or bytes that are valid UTF-8, read as
// UTF-8; a UTF-16 byte-order mark (what spreadsheets call Unicode text) as
// UTF-16; anything else as CP932 through the data file's own codec, so the
// accented letters in rows 0x85 and 0x86 read as in esp_verb.dat. Bytes that
// do not decode read as U+FFFD.
//
// Separator: comma or tab, whichever splits the first record outside quotes
// into 53 cells, else the one that occurs more often there (comma on a tie).
// A quote at the start of a line or after either of them opens a quoted
// cell for this count.
//
// Cells: double-quoted cells may hold separators, line breaks and doubled
// quotes; a quote inside an unquoted cell, and text after a closing quote,
// are taken as they are. Lines end in CRLF, LF or CR; the last one may have
// no end. A blank line is no record. One leading apostrophe is removed from
// every cell: the writer's formula-safe form.
class CsvReader {
public:
    explicit CsvReader(std::string_view bytes);
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    CsvEncoding encoding() const { return encoding_; }
    char separator() const { return separator_; }

    // The next record into `row`, reusing its cells' storage; false at the
    // end of the input or when an error stops the reading.
    bool next(CsvRow& row);
    const std::optional<CsvError>& error() const { return error_; }

    // Every record (for small inputs and tests).
    std::vector<CsvRow> readAll();

private:
    enum class Status { Record, End, Unterminated };
    struct Cursor {
        std::size_t at = 0;
        std::int64_t line = 1;
    };
    // Reads one record from `cursor` with separator `sep`, calling
    // `cell(bytes)` for each cell (a quoted one is gathered in `quoted`).
    // Blank lines before it are skipped and counted in `blankLines`.
    template <typename CellSink>
    Status record(Cursor& cursor, char sep, std::string& quoted, std::int64_t& blankLines, std::int64_t& startLine,
                  CellSink&& cell);
    char detectSeparator() const;
    void decode(std::string_view raw, std::u16string& out);

    std::string converted_;
    std::string_view data_;
    CsvEncoding encoding_ = CsvEncoding::Utf8;
    char separator_ = ',';
    Cursor cursor_;
    std::int64_t rowNumber_ = 0;
    std::string quoted_;
    std::optional<CsvError> error_;
    verbdata::FieldCodec* codec_ = nullptr;
};

} // namespace exchange
