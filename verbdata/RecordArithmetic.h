#pragma once

#include <cstdint>

#include "vocabulary/RecordLayout.h"

namespace verbdata {

// Number of records in a file of `length` bytes: the quotient rounded to
// the nearest integer, a half going to the even neighbour.
std::int64_t recordCount(std::int64_t length, std::int64_t recordLength);

// Whether record n lies beyond what the file holds whole: n greater than
// length / recordLength taken as a real number.
bool isBeyondStored(std::int64_t n, std::int64_t length, std::int64_t recordLength);

// The most records a file may hold: record numbers are 16-bit signed.
constexpr std::int64_t MaxRecords = vocabulary::MaxRecords;

// The length of a record in the data file: 53 fields of 20 bytes.
constexpr std::int16_t FileRecordLength = 1060;

} // namespace verbdata
