#include "Export.h"

#include "CsvWriter.h"
#include "FileAccess.h"

namespace exchange {

void exportCsv(std::span<const verbdata::VerbRecord> records, const std::string& path, WriteCalls& calls)
{
    replaceFile(path, csvText(records), calls);
}

void exportAnki(std::span<const verbdata::VerbRecord> records, const std::string& path, std::u16string_view deck,
                WriteCalls& calls)
{
    replaceFile(path, ankiText(records, deck), calls);
}

ImportPlan planImportFile(const std::string& path, std::int64_t currentCount, WriteCalls& calls)
{
    return ImportPlan::make(readWholeFile(path, calls), currentCount);
}

} // namespace exchange
