#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "AnkiExport.h"
#include "ImportPlan.h"
#include "OwnFiles.h"
#include "WriteCalls.h"
#include "verbdata/VerbRecord.h"

namespace exchange {

// The table's records to a file at `path`, whole or not at all
// (replaceFile), never over one of `keep` (OwnFiles::beside the table the
// records come from); ExchangeFileError says why when it fails.
void exportCsv(std::span<const verbdata::VerbRecord> records, const std::string& path, const OwnFiles& keep,
               WriteCalls& calls = WriteCalls::real());
void exportAnki(std::span<const verbdata::VerbRecord> records, const std::string& path, const OwnFiles& keep,
                std::u16string_view deck = DefaultAnkiDeck, WriteCalls& calls = WriteCalls::real());

// Reads the CSV at `path` and works out its import into a table of
// `currentCount` records; nothing is written.
ImportPlan planImportFile(const std::string& path, std::int64_t currentCount, WriteCalls& calls = WriteCalls::real());

} // namespace exchange
