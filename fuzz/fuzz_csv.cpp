// The CSV reader on any bytes: rows or the one clear error, never a fault.
//
// - The rows come in order, numbered as a spreadsheet shows them, each at a
//   line no earlier than its number; an error lies past the last row.
// - The rows written again by the CSV writer read back as the same rows,
//   numbered 1, 2, 3 ..., without error: whatever a cell holds (separators,
//   quotes, line breaks, apostrophes, formula signs), it survives.
// - The encoding is UTF-8 unless the bytes have more ill-formed UTF-8
//   sequences than well-formed characters outside ASCII; a cell is marked
//   undecodable only where the bytes did not decode, never for valid UTF-8,
//   and a UTF-8 file has no more such cells than ill-formed sequences.
// - A record keeps at most CsvReader::MaxCellsKept cells and counts them all.
// - The import plan over the same bytes accounts for every data row: each is
//   a record or has a problem; on an error there are no records. A cell
//   whose bytes did not decode, or that holds a control character (a C0 code
//   but tab, CR and LF, or DEL), is a problem of its row and field; a row
//   with a problem is never a record, and no record holds a control
//   character or U+FFFD (which the data file cannot hold).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "Require.h"
#include "exchange/CsvReader.h"
#include "exchange/CsvWriter.h"
#include "exchange/ImportPlan.h"
#include "exchange/Utf8.h"
#include "verbdata/VerbRecord.h"

using exchange::CsvReader;
using exchange::CsvRow;
using exchange::ImportProblem;

namespace {

bool isControl(char16_t c) { return (c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0x7F; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    CsvReader reader(bytes);
    FUZZ_REQUIRE(reader.separator() == ',' || reader.separator() == '\t');
    const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    const exchange::Utf8Census census = exchange::utf8Census(bytes);
    if (!marked)
        FUZZ_REQUIRE((reader.encoding() == exchange::CsvEncoding::Cp932) == (census.wellFormed < census.illFormed));
    std::vector<CsvRow> rows;
    CsvRow row;
    std::int64_t last = 0;
    std::size_t undecodableCells = 0;
    while (reader.next(row)) {
        FUZZ_REQUIRE(row.columns >= 1);
        FUZZ_REQUIRE(row.cells.size() == std::min(row.columns, CsvReader::MaxCellsKept));
        FUZZ_REQUIRE(row.undecodable.size() == row.cells.size());
        FUZZ_REQUIRE(row.number > last);
        FUZZ_REQUIRE(row.line >= row.number);
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            if (row.undecodable[i]) {
                ++undecodableCells;
                FUZZ_REQUIRE(row.cells[i].find(u'\xFFFD') != std::u16string::npos);
            }
        last = row.number;
        rows.push_back(row);
    }
    if (!marked && reader.encoding() == exchange::CsvEncoding::Utf8)
        FUZZ_REQUIRE(undecodableCells <= census.illFormed);
    if (reader.error()) {
        FUZZ_REQUIRE(reader.error()->row > last);
        FUZZ_REQUIRE(reader.error()->line >= reader.error()->row);
    }

    exchange::CsvWriter writer;
    for (const CsvRow& r : rows) {
        for (const std::u16string& cell : r.cells)
            writer.cell(cell);
        writer.endRow();
    }
    CsvReader again(writer.bytes());
    FUZZ_REQUIRE(again.encoding() == exchange::CsvEncoding::Utf8WithBom);
    std::size_t n = 0;
    while (again.next(row)) {
        FUZZ_REQUIRE(n < rows.size());
        FUZZ_REQUIRE(row.cells == rows[n].cells);
        FUZZ_REQUIRE(std::none_of(row.undecodable.begin(), row.undecodable.end(), [](bool b) { return b; }));
        FUZZ_REQUIRE(row.number == static_cast<std::int64_t>(n) + 1);
        ++n;
    }
    FUZZ_REQUIRE(!again.error());
    FUZZ_REQUIRE(n == rows.size());

    const exchange::ImportPlan plan = exchange::ImportPlan::make(bytes, 0);
    if (plan.error()) {
        FUZZ_REQUIRE(plan.records().empty());
    } else {
        const std::int64_t heading = plan.hasHeading() ? 1 : 0;
        FUZZ_REQUIRE(plan.dataRows() + heading == static_cast<std::int64_t>(rows.size()));
        std::int64_t faulty = 0;
        std::int64_t previous = 0;
        for (const exchange::ImportProblem& p : plan.problems()) {
            FUZZ_REQUIRE(p.row >= previous && p.row <= last);
            if (p.row != previous)
                ++faulty;
            previous = p.row;
            FUZZ_REQUIRE(!exchange::problemText(p).empty());
        }
        FUZZ_REQUIRE(faulty == plan.rowsThatDoNotFit());
        FUZZ_REQUIRE(plan.records().size() == plan.recordRows().size());

        std::set<std::int64_t> problemRows;
        std::set<std::tuple<std::int64_t, int, ImportProblem::Kind>> cellProblems;
        for (const ImportProblem& p : plan.problems()) {
            problemRows.insert(p.row);
            cellProblems.insert({p.row, p.field, p.kind});
        }
        for (std::int64_t r : plan.recordRows())
            FUZZ_REQUIRE(!problemRows.contains(r));
        for (const verbdata::VerbRecord& record : plan.records())
            for (int f = 0; f < verbdata::VerbRecord::FieldCount; ++f)
                for (char16_t c : record.fieldView(f))
                    FUZZ_REQUIRE(!isControl(c) && c != u'\xFFFD');
        for (std::size_t k = plan.hasHeading() ? 1 : 0; k < rows.size(); ++k) {
            const CsvRow& r = rows[k];
            if (r.columns != verbdata::VerbRecord::FieldCount)
                continue;
            for (int f = 0; f < verbdata::VerbRecord::FieldCount; ++f) {
                const auto i = static_cast<std::size_t>(f);
                if (r.undecodable[i])
                    FUZZ_REQUIRE(cellProblems.contains({r.number, f, ImportProblem::Kind::Undecodable}));
                const std::u16string_view text = verbdata::withoutFilling(r.cells[i]);
                if (std::any_of(text.begin(), text.end(), isControl))
                    FUZZ_REQUIRE(cellProblems.contains({r.number, f, ImportProblem::Kind::Control}));
            }
        }
    }
    FUZZ_REQUIRE(!plan.summaryText().empty());
    return 0;
}
