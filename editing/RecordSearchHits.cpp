#include "RecordSearchHits.h"

#include <algorithm>
#include <bit>

#include "vocabulary/RecordLayout.h"

namespace editing {

namespace {

constexpr int Fields = vocabulary::FieldCount;
constexpr std::uint64_t AllFields = (std::uint64_t{1} << Fields) - 1;

// Fields below `field` (which may be 0..53).
std::uint64_t below(int field)
{
    return field <= 0 ? 0 : field >= Fields ? AllFields : (std::uint64_t{1} << field) - 1;
}

} // namespace

RecordSearchHits::RecordSearchHits(int recordCount)
    : fields_(static_cast<std::size_t>(std::max(recordCount, 0)), 0)
{
}

void RecordSearchHits::set(int record, std::uint64_t fields)
{
    std::uint64_t& slot = fields_.at(static_cast<std::size_t>(record - 1));
    fields &= AllFields;
    count_ += std::popcount(fields) - std::popcount(slot);
    slot = fields;
}

std::uint64_t RecordSearchHits::fieldsOf(int record) const
{
    if (record < 1 || record > recordCount())
        return 0;
    return fields_[static_cast<std::size_t>(record - 1)];
}

bool RecordSearchHits::contains(RecordSearchHit hit) const
{
    return hit.field >= 0 && hit.field < Fields && (fieldsOf(hit.record) >> hit.field & 1);
}

int RecordSearchHits::indexOf(RecordSearchHit hit) const
{
    const int records = std::clamp(hit.record - 1, 0, recordCount());
    int index = 0;
    for (int i = 0; i < records; ++i)
        index += std::popcount(fields_[static_cast<std::size_t>(i)]);
    return index + std::popcount(fieldsOf(hit.record) & below(hit.field));
}

std::optional<RecordSearchHit> RecordSearchHits::firstFrom(int record, SearchDirection direction) const
{
    if (recordCount() == 0)
        return std::nullopt;
    record = std::clamp(record, 1, recordCount());
    return after(record, direction == SearchDirection::Forward ? -1 : Fields, direction);
}

std::optional<RecordSearchHit> RecordSearchHits::next(RecordSearchHit from, SearchDirection direction) const
{
    if (recordCount() == 0)
        return std::nullopt;
    if (from.record < 1 || from.record > recordCount())
        return firstFrom(from.record < 1 ? 1 : recordCount(), direction);
    return after(from.record, std::clamp(from.field, -1, Fields), direction);
}

std::optional<RecordSearchHit> RecordSearchHits::after(int record, int field, SearchDirection direction) const
{
    if (count_ == 0)
        return std::nullopt;
    const int n = recordCount();
    const bool forward = direction == SearchDirection::Forward;
    // The rest of the starting record, every other record once, and then
    // the starting record's part before the place, which the round reaches last.
    std::uint64_t rest = fieldsOf(record) & (forward ? ~below(field + 1) : below(field));
    for (int step = 0; step <= n; ++step) {
        if (rest != 0) {
            const int at = forward ? std::countr_zero(rest) : 63 - std::countl_zero(rest);
            return RecordSearchHit{record, at};
        }
        record = forward ? record % n + 1 : (record + n - 2) % n + 1;
        rest = fieldsOf(record);
    }
    return std::nullopt;
}

void RecordSearchHits::forEach(const std::function<void(RecordSearchHit)>& take) const
{
    for (int r = 1; r <= recordCount(); ++r)
        for (std::uint64_t rest = fields_[static_cast<std::size_t>(r - 1)]; rest != 0; rest &= rest - 1)
            take(RecordSearchHit{r, std::countr_zero(rest)});
}

} // namespace editing
