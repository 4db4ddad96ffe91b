#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "verbdata/VerbRecord.h"

namespace faults {

constexpr int SeriesRecordLength = 1060;

// Store number s of the series writes a record that names s in every field,
// so that a record torn between two stores, or shifted, is recognised.
// The first 40 stores append records 1 to 40; later ones overwrite them.
std::int64_t seriesRecordNumber(int s);
verbdata::VerbRecord seriesRecord(int s);
// The bytes store s leaves in the file, as the file layer encodes them.
std::string seriesBytes(int s);
// The store whose bytes these are, if they are exactly one store's bytes.
std::optional<int> seriesStoreOf(const std::string& bytes);

} // namespace faults
