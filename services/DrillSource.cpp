#include "DrillSource.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "conjugation/Conjugator.h"
#include "conjugation/Explanation.h"
#include "verbdata/FieldCodec.h"
#include "vocabulary/RecordLayout.h"
#include "MistakeClassifier.h"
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

const conjugation::Conjugator& conjugator()
{
    static const conjugation::Conjugator engine;
    return engine;
}

constexpr std::uint64_t AllDrillOnly = (std::uint64_t(1) << conjugation::Conjugator::DrillOnlyFormCount) - 1;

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

DrillSource::Known& DrillSource::known(int record, const char* bytes)
{
    if (known_.size() <= static_cast<std::size_t>(record))
        known_.resize(static_cast<std::size_t>(record) + 1);
    Known& k = known_[static_cast<std::size_t>(record)];
    const char* infinitive = bytes + vocabulary::field::Infinitive * verbdata::FieldCodec::SlotSize;
    if (!k.read || !std::equal(k.bytes.begin(), k.bytes.end(), infinitive)) {
        std::copy(infinitive, infinitive + k.bytes.size(), k.bytes.begin());
        k.read = true;
        std::array<char16_t, 20> text;
        k.verb = conjugator().traits(infinitiveOf(k, text)).verb;
        k.patternsRead = false;
    }
    return k;
}

std::u16string_view DrillSource::infinitiveOf(const Known& k, std::array<char16_t, 20>& text)
{
    const std::size_t units
        = verbdata::FieldCodec::local().decode(k.bytes.data(), verbdata::FieldCodec::SlotSize, text.data());
    return trimmed(std::u16string_view(text.data(), units));
}

std::vector<study::DrillVerb> DrillSource::verbs()
{
    std::vector<study::DrillVerb> drillVerbs;
    drillVerbs.reserve(static_cast<std::size_t>(rec_.recordCount()));
    known_.resize(std::max(known_.size(), static_cast<std::size_t>(rec_.recordCount()) + 1));
    scan([&](int record, std::uint64_t filled, const char* bytes) {
        drillVerbs.push_back({record, filled, known(record, bytes).verb ? AllDrillOnly : 0});
    });
    return drillVerbs;
}

std::vector<study::DrillVerb> DrillSource::verbs(const std::vector<std::string>& patternKeys)
{
    std::vector<study::DrillVerb> drillVerbs;
    const std::uint64_t wanted = patternBits(patternKeys);
    if (wanted == 0)
        return drillVerbs;
    scan([&](int record, std::uint64_t filled, const char* bytes) {
        Known& k = known(record, bytes);
        if (!k.patternsRead) {
            std::array<char16_t, 20> text;
            k.patterns = patternBits(infinitiveOf(k, text));
            k.patternsRead = true;
        }
        if (k.patterns & wanted)
            drillVerbs.push_back({record, filled, k.verb ? AllDrillOnly : 0});
    });
    return drillVerbs;
}

std::u16string DrillSource::form(const study::Item& item)
{
    if (item.stored())
        return std::u16string(trimmed(record(item.record).fieldView(item.field())));
    if (drillOnlyRecord_ != item.record) {
        drillOnly_ = conjugator().drillOnlyForms(trimmed(record(item.record).fieldView(vocabulary::field::Infinitive)));
        drillOnlyRecord_ = item.record;
    }
    return drillOnly_[static_cast<std::size_t>(item.slot())];
}

std::u16string DrillSource::infinitive(int n)
{
    return std::u16string(trimmed(record(n).fieldView(vocabulary::field::Infinitive)));
}

std::u16string DrillSource::ruleDiffers(const study::Item& item)
{
    if (!item.stored())
        return {};
    std::array<std::u16string, VerbRecord::FieldCount> fields;
    const VerbRecord& r = record(item.record);
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        fields[static_cast<std::size_t>(i)] = trimmed(r.fieldView(i));
    const conjugation::CardCheck check = conjugator().check(fields);
    const int field = item.field();
    if (check.verdicts[static_cast<std::size_t>(field)] != conjugation::CardCheck::Verdict::Differs)
        return {};
    return check.rule.field(field);
}

std::u16string DrillSource::reason(const study::Item& item)
{
    const std::u16string verb = infinitive(item.record);
    if (!explanation_ || explained_ != verb) {
        explanation_ = std::make_shared<const conjugation::Explanation>(conjugator().explain(verb));
        explained_ = verb;
    }
    if (!explanation_->conjugated)
        return {};
    const conjugation::FormExplanation& form = item.stored()
                                                   ? explanation_->fields[static_cast<std::size_t>(item.field())]
                                                   : explanation_->drillOnly[static_cast<std::size_t>(item.slot())];
    return conjugation::reasonOf(form);
}

study::Drill::Classifier DrillSource::classifier()
{
    return [this](const study::Item& item, std::u16string_view typed, std::u16string_view form) {
        std::array<std::u16string, VerbRecord::FieldCount> fields;
        const VerbRecord& r = record(item.record);
        for (int i = 0; i < VerbRecord::FieldCount; ++i)
            fields[static_cast<std::size_t>(i)] = trimmed(r.fieldView(i));
        return classifyMistake(item, typed, form, fields);
    };
}

} // namespace services
