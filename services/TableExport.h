#pragma once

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

} // namespace services
