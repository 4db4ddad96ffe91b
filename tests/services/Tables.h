#pragma once

#include <string>
#include <vector>

#include "conjugation/Conjugator.h"
#include "verbdata/RecordArithmetic.h"
#include "verbdata/VerbFile.h"
#include "verbdata/VerbRecord.h"

namespace servicestest {

// A record holding `infinitive` and every field the rules give it.
inline verbdata::VerbRecord byRule(std::u16string_view infinitive)
{
    const conjugation::Conjugation rule = conjugation::Conjugator().conjugate(infinitive);
    verbdata::VerbRecord record;
    for (int f = 0; f < verbdata::VerbRecord::FieldCount; ++f)
        record.setField(f, rule.field(f));
    record.setInfinitive(infinitive);
    return record;
}

// The records as a table at `path`, records 1, 2, ...
inline void writeTable(const std::string& path, const std::vector<verbdata::VerbRecord>& records)
{
    verbdata::VerbFile file;
    file.open(path, verbdata::FileRecordLength);
    for (std::size_t i = 0; i < records.size(); ++i)
        file.write(static_cast<std::int64_t>(i + 1), records[i]);
    file.close();
}

} // namespace servicestest
