#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CsvReader.h"
#include "verbdata/VerbRecord.h"

namespace exchange {

// A cell, or a whole row, that cannot be kept as the file has it.
struct ImportProblem {
    enum class Kind {
        TooLong,          // more than 20 UTF-16 units, or more than 20 bytes in esp_verb.dat
        NoCode,           // characters esp_verb.dat cannot hold (they would become '?')
        WrongColumnCount, // not 53 cells
        Undecodable,      // bytes that do not read in the file's encoding
        Control,          // control characters (a tab and line breaks are text)
    };
    Kind kind = Kind::TooLong;
    std::int64_t row = 0; // CsvRow::number: the row as a spreadsheet shows it, the heading counted
    int field = -1;    // 0 to 52; -1 for a problem of the whole row
    std::size_t units = 0;     // TooLong: the trimmed cell's length in UTF-16 units
    std::size_t bytes = 0;     // TooLong: and in the data file's bytes
    std::size_t columns = 0;   // WrongColumnCount: the cells found
    std::u16string characters; // NoCode, Control: each such character once
    // The row's 不定法 as it reads, on one line, to name the row by (see
    // rowName): its first 30 UTF-16 units and "…" when longer; empty when
    // that cell is.
    std::u16string infinitive;
};

// A data row that does not fit whole: its number and its 不定法.
struct ImportRowName {
    std::int64_t row = 0;
    std::u16string infinitive;
};

// How the user may take a plan with rows that do not fit.
enum class ImportChoice {
    AllRows,       // every row, as the file has it: only when every row fits
    RowsThatFit,   // the rows that fit whole; the others are left out
    EmptyingCells, // every row, the cells that cannot be kept left empty
};

// What importing a CSV would do, worked out before anything is written: the
// records to append after the last one, and every cell that cannot be kept
// whole. A cell's text is taken without its trailing blanks and U+0000 (the
// filling of the export) and set by the fixed-width rule; a row any of whose
// cells would be cut or changed is never among the records, so the user
// corrects the file, takes only the rows that fit whole, or takes every row
// with the cells that cannot be kept left empty (as an empty cell of the
// file is: a field of blanks); nothing is ever cut short. A row of too few
// cells has its missing fields empty; the cells after the last field have
// no field to go to and are left out. A cell is
// changed too when some of its bytes did not decode, and a control
// character (a C0 code or DEL; not a tab, nor a line break, which a quoted
// cell may carry) is no text a field holds: both are problems of their cell.
//
// The first row is the heading when its cells are the 53 field names;
// otherwise every row is data. The reading stops at the first data row past
// verbdata::MaxRecords, since no table holds them all: the outcome is then
// TooManyRecords whatever the rows hold, and dataRows() counts the rows read.
class ImportPlan {
public:
    enum class Outcome {
        Ready,            // every row fits: records holds them all
        SomeRowsDoNotFit, // problems lists why; records holds the rows that fit whole
        NothingToImport,  // no data row
        TooManyRecords,   // the table would pass verbdata::MaxRecords, or the file has more rows than that
        Unreadable,       // error() says where the reading stopped
    };

    // `currentCount`: the records the table holds now.
    static ImportPlan make(std::string_view csvBytes, std::int64_t currentCount);

    Outcome outcome() const;

    // Whether the plan offers `choice`: AllRows on Ready; RowsThatFit when
    // some rows do not fit and some do; EmptyingCells when some do not fit
    // and the table has room for every row.
    bool offers(ImportChoice choice) const;
    // What to append for `choice`: on Ready every row whatever the choice;
    // nothing when the plan does not offer it.
    std::span<const verbdata::VerbRecord> recordsToAppend(ImportChoice choice) const;
    // The same, RowsThatFit or AllRows.
    std::span<const verbdata::VerbRecord> recordsToAppend(bool onlyRowsThatFit) const
    {
        return recordsToAppend(onlyRowsThatFit ? ImportChoice::RowsThatFit : ImportChoice::AllRows);
    }

    // The rows that fit whole.
    const std::vector<verbdata::VerbRecord>& records() const { return records_; }
    // Every data row, the cells that cannot be kept left empty: only when
    // some rows do not fit (else records() is every row).
    const std::vector<verbdata::VerbRecord>& everyRowEmptied() const { return everyRow_; }
    // The data rows that do not fit whole, in the order of the file: all of
    // them, however many problems there are.
    const std::vector<ImportRowName>& rowsLeftOut() const { return rowsLeftOut_; }
    // Whether a row has cells after the last field, which no choice keeps.
    bool cellsPastTheFields() const { return cellsPastTheFields_; }
    // The CSV row each record comes from.
    const std::vector<std::int64_t>& recordRows() const { return recordRows_; }
    // The problems in the order of the file, the first MaxProblemsKept of
    // them: more than anyone reads, and a bound on the plan's memory, as
    // each of a full table's 1.7 million cells could have several.
    static constexpr std::size_t MaxProblemsKept = 100000;
    const std::vector<ImportProblem>& problems() const { return problems_; }
    // Every problem found, kept or not.
    std::size_t problemCount() const { return problemCount_; }
    const std::optional<CsvError>& error() const { return error_; }

    std::int64_t currentCount() const { return currentCount_; }
    std::int64_t dataRows() const { return dataRows_; }
    // Data rows left out because of a problem.
    std::int64_t rowsThatDoNotFit() const { return dataRows_ - static_cast<std::int64_t>(records_.size()); }
    bool hasHeading() const { return hasHeading_; }
    // Whether the file has more data rows than verbdata::MaxRecords.
    bool rowsPastTheLimit() const { return rowsPastTheLimit_; }
    CsvEncoding encoding() const { return encoding_; }
    char separator() const { return separator_; }

    // One Japanese sentence for the user: what the import would do, or why not.
    std::string summaryText() const;
    // What the choice of emptying cells does, or why it is not offered;
    // empty when every row fits or nothing can be imported.
    std::string emptyingText() const;

private:
    std::vector<verbdata::VerbRecord> records_;
    std::vector<std::int64_t> recordRows_;
    std::vector<verbdata::VerbRecord> everyRow_;
    std::vector<ImportRowName> rowsLeftOut_;
    bool cellsPastTheFields_ = false;
    void report(ImportProblem problem);

    std::vector<ImportProblem> problems_;
    std::size_t problemCount_ = 0;
    std::optional<CsvError> error_;
    std::int64_t currentCount_ = 0;
    std::int64_t dataRows_ = 0;
    bool hasHeading_ = false;
    bool rowsPastTheLimit_ = false;
    CsvEncoding encoding_ = CsvEncoding::Utf8;
    char separator_ = ',';
};

// How a row is named to the user: its number and its 不定法 as a problem
// keeps it, e.g. "3 行目 (hablar)", or "3 行目 (不定法が空)".
std::string rowName(std::int64_t row, std::u16string_view infinitive);

// The Japanese texts shown for a problem and for a reading error (UTF-8),
// e.g. "3 行目 (hablar) 「直説法現在 1」: 長すぎます (23 バイト／20 バイト)".
std::string problemText(const ImportProblem& problem);
std::string errorText(const CsvError& error);

// How the file was read, e.g. "文字コード: UTF-8、区切り文字: コンマ".
std::string readingText(const ImportPlan& plan);

// The texts of the first `limit` problems, and when there are more, one
// line that counts the rest: what a window shows, built in time and memory
// bounded by `limit` however many problems the plan has.
std::vector<std::string> problemTexts(const ImportPlan& plan, std::size_t limit);

// What an import taken with `choice` left out or left empty, one text each
// in the order of the file: the rows left out (RowsThatFit), or the cells
// left empty and the cells after the last field (EmptyingCells); none for
// AllRows. The first `limit` of them, then "ほか N 件" when there are more.
std::vector<std::string> leftTexts(const ImportPlan& plan, ImportChoice choice, std::size_t limit);

// The box after the import: how many records were appended, then what was
// left out or left empty, the first `limit` of them.
std::string doneText(const ImportPlan& plan, ImportChoice choice, std::size_t limit);

// The full list of what was left out or left empty, as a text file beside
// the CSV holds it (UTF-8, a line each): the CSV's name, how it was read,
// the records appended, and every row or cell the plan kept.
std::string leftListText(const ImportPlan& plan, ImportChoice choice, std::string_view csvName);

} // namespace exchange
