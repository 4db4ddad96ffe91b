#pragma once

#include <cstdint>
#include <string>

#include "verbdata/SystemCalls.h"
#include "verbdata/VerbRecord.h"

namespace bench {

// Record n (from 1) of a generated table: a regular -ar, -er or -ir verb
// conjugated by rule, its Japanese gloss in Extra1. The verbs repeat in a
// fixed order, so every run writes the same bytes.
verbdata::VerbRecord generatedRecord(std::int64_t n);

// The real calls with a switch on the disk flush: writing a large table with
// a flush per record would take minutes, and the per-action figures are
// wanted with and without it. The bytes written are the same either way.
class SwitchableFlush : public verbdata::SystemCalls {
public:
    bool flush = false;
    int fdatasync(int fd) override { return flush ? SystemCalls::fdatasync(fd) : 0; }
};

// Writes `count` generated records to `path` through the program's own file
// layer, replacing whatever was there.
void writeGeneratedFile(const std::string& path, std::int64_t count);

} // namespace bench
