#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "AnkiExport.h"
#include "ImportPlan.h"
#include "WriteCalls.h"
#include "verbdata/VerbRecord.h"

namespace exchange {

// The table's records to a file at `path`, whole or not at all
// (replaceFile); ExchangeFileError says why when it fails.
void exportCsv(std::span<const verbdata::VerbRecord> records, const std::string& path,
               WriteCalls& calls = WriteCalls::real());
void exportAnki(std::span<const verbdata::VerbRecord> records, const std::string& path,
                std::u16string_view deck = DefaultAnkiDeck, WriteCalls& calls = WriteCalls::real());

// Reads the CSV at `path` and works out its import into a table of
// `currentCount` records; nothing is written.
ImportPlan planImportFile(const std::string& path, std::int64_t currentCount, WriteCalls& calls = WriteCalls::real());

} // namespace exchange
