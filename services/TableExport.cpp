#include "TableExport.h"

#include <cstdint>

#include "exchange/Export.h"

namespace services {

std::vector<verbdata::VerbRecord> storedRecords(editing::ModRecord& rec)
{
    std::vector<verbdata::VerbRecord> records(static_cast<std::size_t>(rec.fileRecordCount()));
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

} // namespace services
