#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "AnkiExport.h"
#include "ExportFields.h"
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

// The same of a table's stored records, read in blocks and written as they
// go (FileReplacement): neither the table nor the text is ever held whole.
// A failure to read the table (verbdata::FileError) leaves the target as
// it was too.
void exportCsv(const StoredRecords& records, const std::string& path, const OwnFiles& keep,
               WriteCalls& calls = WriteCalls::real());
void exportAnki(const StoredRecords& records, const std::string& path, const OwnFiles& keep,
                std::u16string_view deck = DefaultAnkiDeck, WriteCalls& calls = WriteCalls::real());

// What an export holds of its text before it hands it to the file.
inline constexpr std::size_t ExportBufferBytes = std::size_t{256} << 10;

// Reads the CSV at `path` and works out its import into a table of
// `currentCount` records; nothing is written.
ImportPlan planImportFile(const std::string& path, std::int64_t currentCount, WriteCalls& calls = WriteCalls::real());

} // namespace exchange
