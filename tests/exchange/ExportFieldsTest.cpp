// The exports' fields in UTF-8: read straight from the file's bytes they
// are what the decoded record gives, for every byte and double-byte code
// the file may hold, and the record's own UTF-8 is appendUtf8's.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/ExportFields.h"
#include "exchange/Utf8.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/VerbRecord.h"

namespace {

using exchange::ExportFields;
using verbdata::FieldCodec;

// What the field was written as before: the record as VerbFile::read
// decodes the slot, without its filling, through appendUtf8.
std::string asBefore(const char* slot)
{
    verbdata::VerbRecord record;
    record.setField(0, FieldCodec::local().decode(slot));
    return exchange::toUtf8(verbdata::withoutFilling(record.fieldView(0)));
}

TEST(ExportFields, EveryCodeReadsFromTheBytesAsFromTheDecodedRecord)
{
    // Each pair of bytes at the start of a slot, at its end, and a byte
    // alone at its end (a lead byte cut off), beside blanks, U+0000
    // filling and ASCII; 53 slots a record.
    std::vector<std::string> slots;
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::string pair{static_cast<char>(a), static_cast<char>(b)};
            slots.push_back(pair + "x" + std::string(17, ' '));
            slots.push_back(std::string(18, b % 2 ? ' ' : 'a') + pair);
        }
        slots.push_back(std::string(19, ' ') + static_cast<char>(a));
        slots.push_back(std::string(1, static_cast<char>(a)) + std::string(19, '\0'));
    }
    FieldCodec& codec = FieldCodec::local();
    ExportFields fields;
    std::string record(verbdata::FileRecordLength, ' ');
    int mismatches = 0;
    for (std::size_t first = 0; first < slots.size(); first += ExportFields::Count) {
        const std::size_t n = std::min<std::size_t>(ExportFields::Count, slots.size() - first);
        for (std::size_t i = 0; i < n; ++i)
            record.replace(i * ExportFields::SlotSize, ExportFields::SlotSize, slots[first + i]);
        fields.fromSlots(record.data(), codec);
        for (std::size_t i = 0; i < n; ++i) {
            const std::string expected = asBefore(slots[first + i].data());
            if (fields.field(static_cast<int>(i)) != expected && ++mismatches <= 5)
                ADD_FAILURE() << "slot " << testing::PrintToString(slots[first + i]);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ExportFields, ARecordsTextsAreAppendUtf8sWithoutFilling)
{
    const std::u16string texts[] = {
        u"hablar", u"añadió  ", u"話す\0\0", u"", u"  x", std::u16string(u"a\0b", 3),
        u"\U0001F600", u"\xD800x", u"x\xDC00", u"\xD83D", u"ｶﾀｶﾅ", std::u16string(20, u'é'),
    };
    verbdata::VerbRecord record;
    for (int f = 0; f < ExportFields::Count; ++f)
        record.setField(f, texts[static_cast<std::size_t>(f) % std::size(texts)]);
    ExportFields fields;
    fields.fromRecord(record);
    for (int f = 0; f < ExportFields::Count; ++f)
        EXPECT_EQ(fields.field(f), exchange::toUtf8(verbdata::withoutFilling(record.fieldView(f)))) << "field " << f;
}

} // namespace
