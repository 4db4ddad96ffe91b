/*
 * Writes the table's records as CSV or for Anki, either from records already in memory or straight
 * from the open file; both ways pick the exchange function by format.
 */
#include "TableExport.h"

#include <cstdint>

#include "exchange/Export.h"

namespace services {

std::vector<verbdata::VerbRecord> storedRecords(editing::ModRecord& rec)
{
    std::vector<verbdata::VerbRecord> records(static_cast<std::size_t>(rec.fileRecordCount()));
    // The file numbers its records from 1, the vector from 0.
    for (std::size_t i = 0; i < records.size(); ++i)
        rec.ReadStoredRecord(static_cast<std::int64_t>(i + 1), records[i]);
    return records;
}

void exportRecords(ExportFormat format, const std::vector<verbdata::VerbRecord>& records, const std::string& path,
                   const exchange::OwnFiles& keep)
{
    if (format == ExportFormat::Csv)
        exchange::exportCsv(records, path, keep);
    else
        exchange::exportAnki(records, path, keep);
}

std::int64_t exportStored(ExportFormat format, editing::ModRecord& rec, const std::string& path,
                          const exchange::OwnFiles& keep)
{
    // The reader keeps a reference to `rec`, so the table must stay open until the export has
    // returned.
    const exchange::StoredRecords stored(
        rec.fileRecordCount(), [&rec](std::int64_t first, std::int64_t n, char* out) { rec.ReadStoredBytes(first, n, out); });
    if (format == ExportFormat::Csv)
        exchange::exportCsv(stored, path, keep);
    else
        exchange::exportAnki(stored, path, keep);
    return stored.count;
}

} // namespace services
