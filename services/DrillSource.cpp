#include "DrillSource.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "conjugation/Conjugator.h"
#include "verbdata/FieldCodec.h"
#include "vocabulary/RecordLayout.h"
#include "VerbPatterns.h"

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

namespace {

// A form is blank when it holds nothing but blanks: spaces, U+0000 and the
// full-width space, as the drill takes it. Told from the file's bytes, so
// that the start decodes nothing: 0x20 and 0x00 read as themselves, and
// the full-width space is the one double-byte code the codec gives it. The
// walk starts at the slot's first byte and steps over whole characters
// only, so a trail byte is never taken for a lead.
class BlankSlots {
public:
    BlankSlots()
    {
        const verbdata::FieldCodec::Slot wide = verbdata::FieldCodec::local().encode(u"\u3000");
        if (verbdata::isLeadByte(static_cast<unsigned char>(wide[0]))) {
            lead_ = static_cast<unsigned char>(wide[0]);
            trail_ = static_cast<unsigned char>(wide[1]);
        }
    }

    // Whether a slot starting with `first` can be blank.
    bool mayBeBlank(unsigned char first) const { return first == 0x20 || first == 0x00 || first == lead_; }

    bool blank(const unsigned char* slot) const
    {
        constexpr int Size = verbdata::FieldCodec::SlotSize;
        for (int i = 0; i < Size;) {
            const unsigned char c = slot[i];
            if (c == 0x20 || c == 0x00)
                ++i;
            else if (c == lead_ && lead_ != 0 && i + 1 < Size && slot[i + 1] == trail_)
                i += 2;
            else
                return false;
        }
        return true;
    }

private:
    unsigned char lead_ = 0;
    unsigned char trail_ = 0;
};

} // namespace

void DrillSource::scan(const std::function<void(int record, std::uint64_t filled, const char* bytes)>& take)
{
    static const BlankSlots slots;
    forget();
    const int count = rec_.recordCount();
    const std::size_t length = static_cast<std::size_t>(rec_.recordLength());
    constexpr int SlotSize = verbdata::FieldCodec::SlotSize;
    // Forms a short record does not reach read as blanks, as read() fills them.
    int forms = 0;
    while (forms < VerbRecord::FormCount && (VerbRecord::FirstForm + forms + 1) * SlotSize <= static_cast<int>(length))
        ++forms;
    // Blocks that stay in the processor's cache, read one at a time.
    constexpr int BlockRecords = 128;
    std::vector<char> block(BlockRecords * length);
    for (int first = 1; first <= count; first += BlockRecords) {
        const int n = std::min(BlockRecords, count - first + 1);
        rec_.ReadStoredBytes(first, n, block.data());
        for (int i = 0; i < n; ++i) {
            const char* bytes = block.data() + static_cast<std::size_t>(i) * length;
            const auto* form = reinterpret_cast<const unsigned char*>(bytes) + VerbRecord::FirstForm * SlotSize;
            std::uint64_t filled = 0;
            // Most forms are filled, and tell it by their first byte.
            for (int k = 0; k < forms; ++k, form += SlotSize)
                if (!slots.mayBeBlank(form[0]) || !slots.blank(form))
                    filled |= std::uint64_t(1) << k;
            if (filled != 0)
                take(first + i, filled, bytes);
        }
    }
}

std::vector<study::DrillVerb> DrillSource::verbs()
{
    std::vector<study::DrillVerb> drillVerbs;
    drillVerbs.reserve(static_cast<std::size_t>(rec_.recordCount()));
    scan([&](int record, std::uint64_t filled, const char*) { drillVerbs.push_back({record, filled}); });
    return drillVerbs;
}

std::vector<study::DrillVerb> DrillSource::verbs(const std::vector<std::string>& patternKeys)
{
    std::vector<study::DrillVerb> drillVerbs;
    const std::uint64_t wanted = patternBits(patternKeys);
    if (wanted == 0)
        return drillVerbs;
    verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
    char16_t text[verbdata::FieldCodec::SlotSize];
    scan([&](int record, std::uint64_t filled, const char* bytes) {
        const std::size_t units
            = codec.decode(bytes + vocabulary::field::Infinitive * verbdata::FieldCodec::SlotSize,
                           verbdata::FieldCodec::SlotSize, text);
        const std::u16string_view infinitive = trimmed(std::u16string_view(text, units));
        // A verb's patterns stay while its infinitive does: asked once.
        auto [known, added] = patterns_.try_emplace(record);
        if (added || known->second.infinitive != infinitive)
            known->second = {std::u16string(infinitive), patternBits(infinitive)};
        if (known->second.bits & wanted)
            drillVerbs.push_back({record, filled});
    });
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
