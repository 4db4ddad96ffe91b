#include "Export.h"

#include "CsvWriter.h"
#include "FileAccess.h"

namespace exchange {

void exportCsv(std::span<const verbdata::VerbRecord> records, const std::string& path, const OwnFiles& keep,
               WriteCalls& calls)
{
    checkTarget(path, keep);
    replaceFile(path, csvText(records), keep, calls);
}

void exportAnki(std::span<const verbdata::VerbRecord> records, const std::string& path, const OwnFiles& keep,
                std::u16string_view deck, WriteCalls& calls)
{
    checkTarget(path, keep);
    replaceFile(path, ankiText(records, deck), keep, calls);
}

ImportPlan planImportFile(const std::string& path, std::int64_t currentCount, WriteCalls& calls)
{
    return ImportPlan::make(readWholeFile(path, calls), currentCount);
}

} // namespace exchange
