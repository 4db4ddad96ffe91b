#pragma once

#include <cstdint>
#include <memory>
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
//
// `columns` counts the record's cells; `cells` holds the first of them, at
// most CsvReader::MaxCellsKept, so that a line of a million separators costs
// no more than any other. `undecodable` goes with `cells`: true for a cell
// holding bytes that do not read in the file's encoding (each such sequence
// is U+FFFD in the cell).
struct CsvRow {
    std::int64_t number = 0;
    std::int64_t line = 0;
    std::vector<std::u16string> cells;
    std::size_t columns = 0;
    std::vector<bool> undecodable;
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
// Encoding: a UTF-8 byte-order mark reads as UTF-8; a UTF-16 one (what
// spreadsheets call Unicode text) as UTF-16. Without a mark the bytes read
// as UTF-8 when their well-formed UTF-8 characters outside ASCII are at
// least as many as their ill-formed sequences: a UTF-8 file with a few stray
// bytes stays UTF-8, and only the cells holding them are undecodable, which
// the import names, where reading it as CP932 would change every accent
// without a sign. CP932 text makes two ill-formed sequences or more for each
// well-formed one (its lead bytes 0x81 to 0x9F are UTF-8 continuations).
// Otherwise they read as CP932 through the data file's own codec, so the
// accented letters in rows 0x85 and 0x86 read as in esp_verb.dat. Bytes that
// do not decode read as U+FFFD and mark their cell undecodable.
//
// Separator: comma or tab, whichever splits the first record outside quotes
// into 53 cells, else the one that occurs more often there (comma on a tie).
// A quote at the start of a line or after either of them opens a quoted
// cell for this count.
//
// Cells: double-quoted cells may hold separators, line breaks and doubled
// quotes; a quote inside an unquoted cell, and text after a closing quote,
// are taken as they are. Lines end in CRLF, LF or CR; the last one may have
// no end. A blank line is no record. A leading apostrophe is removed where
// it is CsvWriter's formula guard, that is before = + - @, a tab, a CR or a
// second apostrophe; any other ("'tis", "'") is the cell's own.
class CsvReader {
public:
    // The cells of a record kept in CsvRow::cells; the rest are counted.
    static constexpr std::size_t MaxCellsKept = 1024;

    explicit CsvReader(std::string_view bytes);
    ~CsvReader();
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
    // A large input is read ahead on a thread of its own, a batch of rows
    // at a time, while the caller takes the rows already read.
    static constexpr std::size_t ReadAheadBytes = std::size_t{1} << 20;
    struct Ahead;
    // The next record as next() gives it, on the thread that reads.
    bool readOne(CsvRow& row);
    void readAhead(Ahead& ahead);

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
    // The cell's text into `out`; false when some bytes did not decode.
    bool decode(std::string_view raw, std::u16string& out);

    std::string converted_;
    std::string_view data_;
    CsvEncoding encoding_ = CsvEncoding::Utf8;
    char separator_ = ',';
    Cursor cursor_;
    std::int64_t rowNumber_ = 0;
    std::string quoted_;
    std::optional<CsvError> error_;
    verbdata::FieldCodec* codec_ = nullptr;
    std::unique_ptr<Ahead> ahead_;
};

} // namespace exchange
