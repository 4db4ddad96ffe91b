// The CSV reader on any bytes: rows or the one clear error, never a fault.
//
// - The rows come in order, numbered as a spreadsheet shows them, each at a
//   line no earlier than its number; an error lies past the last row.
// - The rows written again by the CSV writer read back as the same rows,
//   numbered 1, 2, 3 ..., without error: whatever a cell holds (separators,
//   quotes, line breaks, apostrophes, formula signs), it survives.
// - The import plan over the same bytes accounts for every data row: each is
//   a record or has a problem; on an error there are no records.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "Require.h"
#include "exchange/CsvReader.h"
#include "exchange/CsvWriter.h"
#include "exchange/ImportPlan.h"

using exchange::CsvReader;
using exchange::CsvRow;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    CsvReader reader(bytes);
    FUZZ_REQUIRE(reader.separator() == ',' || reader.separator() == '\t');
    std::vector<CsvRow> rows;
    CsvRow row;
    std::int64_t last = 0;
    while (reader.next(row)) {
        FUZZ_REQUIRE(!row.cells.empty());
        FUZZ_REQUIRE(row.number > last);
        FUZZ_REQUIRE(row.line >= row.number);
        last = row.number;
        rows.push_back(row);
    }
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
    }
    FUZZ_REQUIRE(!plan.summaryText().empty());
    return 0;
}
