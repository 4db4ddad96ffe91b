#include "DrillSource.h"

#include <array>
#include <cstdint>

#include "conjugation/Conjugator.h"
#include "vocabulary/RecordLayout.h"

namespace services {

using verbdata::trimmed;
using verbdata::VerbRecord;

const VerbRecord& DrillSource::record(int n)
{
    if (recordNumber_ != n) {
        rec_.ReadStoredRecord(n, record_);
        recordNumber_ = n;
    }
    return record_;
}

std::vector<study::DrillVerb> DrillSource::verbs()
{
    std::vector<study::DrillVerb> drillVerbs;
    forget();
    const int count = rec_.recordCount();
    for (int n = 1; n <= count; ++n) {
        const VerbRecord& r = record(n);
        std::uint64_t filled = 0;
        for (int k = 0; k < VerbRecord::FormCount; ++k)
            if (!trimmed(r.fieldView(VerbRecord::FirstForm + k)).empty())
                filled |= std::uint64_t(1) << k;
        if (filled != 0)
            drillVerbs.push_back({n, filled});
    }
    return drillVerbs;
}

std::u16string DrillSource::form(const study::Item& item)
{
    return std::u16string(trimmed(record(item.record).fieldView(item.field())));
}

std::u16string DrillSource::infinitive(int n)
{
    return std::u16string(trimmed(record(n).fieldView(vocabulary::field::Infinitive)));
}

std::u16string DrillSource::ruleDiffers(const study::Item& item)
{
    static const conjugation::Conjugator conjugator;
    std::array<std::u16string, VerbRecord::FieldCount> fields;
    const VerbRecord& r = record(item.record);
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        fields[static_cast<std::size_t>(i)] = trimmed(r.fieldView(i));
    const conjugation::CardCheck check = conjugator.check(fields);
    const int field = item.field();
    if (check.verdicts[static_cast<std::size_t>(field)] != conjugation::CardCheck::Verdict::Differs)
        return {};
    return check.rule.field(field);
}

} // namespace services
