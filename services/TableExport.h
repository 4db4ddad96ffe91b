#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editing/ModRecord.h"
#include "exchange/OwnFiles.h"
#include "verbdata/VerbRecord.h"

namespace services {

enum class ExportFormat { Csv, Anki };

// Every record the open file holds, as it holds it: a record added and not
// stored is not among them, and the card's WorkRecord and SavedRecord stay.
std::vector<verbdata::VerbRecord> storedRecords(editing::ModRecord& rec);

// The records to `path` in `format`, whole or not at all, never over one of
// `keep`; exchange::RefusedTarget or verbdata::FileError says why it failed.
void exportRecords(ExportFormat format, const std::vector<verbdata::VerbRecord>& records, const std::string& path,
                   const exchange::OwnFiles& keep);

// The records the open file holds (as storedRecords) to `path` in
// `format`, read from the file in blocks as they are written, so that
// neither they nor the text are ever in memory whole; the number written.
// Whole or not at all, never over one of `keep`: exchange::RefusedTarget or
// verbdata::FileError (the export's file or the table's) says why it failed.
std::int64_t exportStored(ExportFormat format, editing::ModRecord& rec, const std::string& path,
                          const exchange::OwnFiles& keep);

} // namespace services
