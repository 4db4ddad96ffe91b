#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/ModRecord.h"
#include "verbdata/VerbRecord.h"

namespace conjugation {
class Conjugator;
}

namespace services {

// How the whole-table check went, record by record.
struct CheckCounts {
    std::int64_t checked = 0, empty = 0, notAVerb = 0, regularByDefault = 0, differingRecords = 0, differingFields = 0;
    // Fields whose rule form takes more than the field's 20 bytes, stored as
    // far as it goes: no stored text could ever agree, nor is this one wrong.
    std::int64_t tooLong = 0;

    CheckCounts& operator+=(const CheckCounts& o);
};

// A stored field that differs from the rules' form, or holds as much of a
// rule form too long for the field as the field can (`tooLong`).
struct CheckDifference {
    std::int64_t record = 0;
    int field = 0;
    std::u16string stored; // without its filling
    std::u16string rule;
    bool tooLong = false;
};

// One block of records, checked: its differences in record order.
struct CheckedBlock {
    std::vector<CheckDifference> differences;
    CheckCounts counts;
};

using StoredFields = std::array<std::u16string_view, verbdata::VerbRecord::FieldCount>;

// Record `number`'s stored fields against the rules, into `out`.
void checkRecord(const conjugation::Conjugator& conjugator, std::int64_t number, const StoredFields& stored,
                 CheckedBlock& out);

// Every record of the open table against the rules. The rules cost several
// times the reading, so blocks are checked on several threads, read one at
// a time; `take` gets each block on the caller's thread, in record order,
// as it comes. A read failure throws verbdata::FileError once the threads
// have stopped. Nothing is written.
CheckCounts checkTable(editing::ModRecord& rec, const std::function<void(const CheckedBlock&)>& take);

} // namespace services
