#include "TableMerge.h"

#include <algorithm>

#include "ModRecord.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/RecordArithmetic.h"

namespace editing {

using verbdata::FieldCodec;
using verbdata::VerbRecord;

namespace {

// What a field of a table holds: text, its filling of blanks or zero bytes,
// and the tab a spreadsheet's cell can bring in.
bool isText(std::u16string_view text)
{
    for (const char16_t c : text) {
        if (c == 0xFFFD || c == 0x7F || (c < 0x20 && c != 0 && c != u'\t'))
            return false;
    }
    return true;
}

std::u16string value(const VerbRecord& record, int field)
{
    return std::u16string(verbdata::withoutFilling(record.fieldView(field)));
}

bool sameVerb(const VerbRecord& a, const VerbRecord& b)
{
    return verbdata::trimmed(a.fieldView(0)) == verbdata::trimmed(b.fieldView(0));
}

// Whether `whole`, split at the separator, has `part` as one of its values.
bool amongAlternatives(std::u16string_view whole, std::u16string_view part)
{
    std::size_t from = 0;
    while (from <= whole.size()) {
        const std::size_t to = std::min(whole.find(TableMerge::Separator, from), whole.size());
        if (verbdata::trimmed(whole.substr(from, to - from)) == verbdata::trimmed(part))
            return true;
        from = to + 1;
    }
    return false;
}

} // namespace

OtherTable OtherTable::fromBytes(std::string_view bytes)
{
    OtherTable table;
    const std::size_t length = static_cast<std::size_t>(verbdata::FileRecordLength);
    if (bytes.size() % length != 0) {
        table.verdict = Verdict::Torn;
        return table;
    }
    if (bytes.empty() || bytes.size() / length > static_cast<std::size_t>(verbdata::MaxRecords)) {
        // More records than numbers reach is no table this program wrote.
        table.verdict = bytes.empty() ? Verdict::Empty : Verdict::Foreign;
        return table;
    }
    FieldCodec& codec = FieldCodec::local();
    const std::size_t count = bytes.size() / length;
    table.records.resize(count);
    for (std::size_t n = 0; n < count; ++n) {
        for (int f = 0; f < VerbRecord::FieldCount; ++f) {
            const std::u16string text =
                codec.decode(bytes.data() + n * length + static_cast<std::size_t>(f) * FieldCodec::SlotSize);
            if (!isText(text)) {
                table.verdict = Verdict::Foreign;
                table.record = static_cast<std::int64_t>(n) + 1;
                table.field = f;
                table.records.clear();
                return table;
            }
            table.records[n].setField(f, text);
        }
    }
    table.verdict = Verdict::Sound;
    return table;
}

OtherTable OtherTable::read(const std::string& fileName)
{
    verbdata::VerbFile file;
    file.openToRead(fileName, verbdata::FileRecordLength);
    const std::int64_t length = file.length();
    // More records than numbers reach is no table this program wrote: refused unread.
    if (length > verbdata::MaxRecords * verbdata::FileRecordLength) {
        file.close();
        OtherTable table;
        table.verdict = length % verbdata::FileRecordLength != 0 ? Verdict::Torn : Verdict::Foreign;
        return table;
    }
    // Whole records and the rest of one cut short, as the file has them.
    const std::int64_t records = (length + verbdata::FileRecordLength - 1) / verbdata::FileRecordLength;
    std::string bytes(static_cast<std::size_t>(records * verbdata::FileRecordLength), ' ');
    if (records > 0)
        file.readRecords(1, records, bytes.data());
    file.close();
    bytes.resize(static_cast<std::size_t>(length));
    return fromBytes(bytes);
}

std::vector<VerbRecord> storedRecords(ModRecord& rec)
{
    const std::int64_t count = rec.fileRecordCount();
    std::vector<VerbRecord> records(static_cast<std::size_t>(count));
    constexpr std::int64_t Block = 256;
    const std::size_t length = static_cast<std::size_t>(rec.recordLength());
    std::string bytes;
    FieldCodec& codec = FieldCodec::local();
    for (std::int64_t first = 1; first <= count; first += Block) {
        const std::int64_t n = std::min(Block, count - first + 1);
        bytes.resize(static_cast<std::size_t>(n) * length);
        rec.ReadStoredBytes(first, n, bytes.data());
        for (std::int64_t i = 0; i < n; ++i) {
            VerbRecord& record = records[static_cast<std::size_t>(first - 1 + i)];
            for (int f = 0; f < VerbRecord::FieldCount; ++f)
                record.setField(f, codec.decode(bytes.data() + static_cast<std::size_t>(i) * length
                                                + static_cast<std::size_t>(f) * FieldCodec::SlotSize));
        }
    }
    return records;
}

const std::u16string& TableMerge::Difference::chosen() const
{
    switch (choice) {
    case Choice::Both:
        return both;
    case Choice::Theirs:
        return theirs;
    case Choice::Ours:
    default:
        return ours;
    }
}

std::u16string TableMerge::bothValues(std::u16string_view ours, std::u16string_view theirs)
{
    std::u16string joined;
    if (verbdata::trimmed(theirs).empty() || amongAlternatives(ours, theirs))
        joined = ours;
    else if (verbdata::trimmed(ours).empty() || amongAlternatives(theirs, ours))
        joined = theirs;
    else
        joined = std::u16string(verbdata::withoutFilling(ours)) + Separator + std::u16string(verbdata::trimmed(theirs));
    if (joined.size() > static_cast<std::size_t>(VerbRecord::FieldWidth)
        || FieldCodec::local().encodedLength(joined) > static_cast<std::size_t>(FieldCodec::SlotSize))
        return {};
    return joined;
}

TableMerge::TableMerge(std::vector<VerbRecord> ours, std::vector<VerbRecord> theirs)
    : ours_(std::move(ours))
    , theirs_(std::move(theirs))
{
    // The shared part ends at the last number where both tables still hold
    // the same verb: past it, each record was added on its own side.
    const std::int64_t both = static_cast<std::int64_t>(std::min(ours_.size(), theirs_.size()));
    for (std::int64_t n = both; n >= 1; --n) {
        if (sameVerb(ours_[static_cast<std::size_t>(n - 1)], theirs_[static_cast<std::size_t>(n - 1)])) {
            shared_ = n;
            break;
        }
    }
    for (std::int64_t n = 1; n <= shared_; ++n) {
        const VerbRecord& a = ours_[static_cast<std::size_t>(n - 1)];
        const VerbRecord& b = theirs_[static_cast<std::size_t>(n - 1)];
        for (int f = 0; f < VerbRecord::FieldCount; ++f) {
            Difference d;
            d.ours = value(a, f);
            d.theirs = value(b, f);
            if (d.ours == d.theirs)
                continue;
            d.record = n;
            d.field = f;
            d.both = bothValues(d.ours, d.theirs);
            d.choice = d.bothFits() ? Choice::Both : Choice::Ours;
            differences_.push_back(std::move(d));
        }
    }
}

void TableMerge::choose(std::size_t difference, Choice choice)
{
    Difference& d = differences_.at(difference);
    if (choice == Choice::Both && !d.bothFits())
        return;
    d.choice = choice;
}

bool TableMerge::changesNothing() const
{
    if (theirsAdded() > 0)
        return false;
    return std::all_of(differences_.begin(), differences_.end(),
                       [](const Difference& d) { return d.chosen() == d.ours; });
}

std::vector<verbdata::VerbFile::NumberedRecord> TableMerge::result() const
{
    std::vector<verbdata::VerbFile::NumberedRecord> out;
    for (const Difference& d : differences_) {
        if (d.chosen() == d.ours)
            continue;
        if (out.empty() || out.back().number != d.record)
            out.push_back({d.record, ours_[static_cast<std::size_t>(d.record - 1)]});
        out.back().record.setField(d.field, d.chosen());
    }
    const std::int64_t last = static_cast<std::int64_t>(ours_.size());
    for (std::int64_t i = 0; i < theirsAdded(); ++i)
        out.push_back({last + 1 + i, theirs_[static_cast<std::size_t>(shared_ + i)]});
    return out;
}

bool TableMerge::apply(ModRecord& rec) const
{
    if (mergedCount() > verbdata::MaxRecords)
        return false;
    return rec.StoreRecords(result());
}

} // namespace editing
