#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "verbdata/VerbRecord.h"
#include "support/CaseName.h"

using verbdata::VerbRecord;

namespace {

std::u16string blanks(std::size_t n) { return std::u16string(n, u' '); }

struct WidthCase {
    const char* name;
    std::u16string text;
    std::u16string expected;
};

void PrintTo(const WidthCase& c, std::ostream* os) { support::printName(c, os); }

class FixedWidthRule : public ::testing::TestWithParam<WidthCase> {};

TEST_P(FixedWidthRule, AssignKeepsFirstTwentyUnitsAndFillsWithBlanks)
{
    const WidthCase& c = GetParam();
    ASSERT_EQ(c.expected.size(), 20u);
    // Every field follows the same rule; the first and last stand for them.
    for (int index : {0, VerbRecord::FieldCount - 1}) {
        VerbRecord record;
        record.setField(index, c.text);
        EXPECT_EQ(record.field(index), c.expected) << "field " << index;
        EXPECT_EQ(record.fieldView(index), c.expected) << "field " << index;
    }
    EXPECT_EQ(verbdata::fixedWidth(c.text), c.expected);
}

const std::u16string Twenty = u"abcdefghijklmnopqrst";
const std::u16string Emoji = u"\U0001F600"; // one character, two code units

INSTANTIATE_TEST_SUITE_P(
    Texts, FixedWidthRule,
    ::testing::Values(
        WidthCase{"Ascii", u"hablar", u"hablar" + blanks(14)},
        WidthCase{"Empty", u"", blanks(20)},
        WidthCase{"ExactlyTwenty", Twenty, Twenty},
        WidthCase{"TwentyFiveKeepsTwenty", Twenty + u"uvwxy", Twenty},
        WidthCase{"TrailingBlanksUnchanged", u"hablar" + blanks(14), u"hablar" + blanks(14)},
        // Letters typed after the filling blanks are past unit 20 and lost.
        WidthCase{"TypedAfterFillingLost", u"ir" + blanks(18) + u"se", u"ir" + blanks(18)},
        WidthCase{"KanaKanji", u"食べるタベル", u"食べるタベル" + blanks(14)},
        WidthCase{"HalfWidthKana", u"ﾀﾍﾞﾙ", u"ﾀﾍﾞﾙ" + blanks(16)},
        WidthCase{"KanjiCutAtTwentyUnits", u"活用表活用表活用表活用表活用表活用表活用表活用表活",
                  u"活用表活用表活用表活用表活用表活用表活用"},
        WidthCase{"Accented", u"comeríamos", u"comeríamos" + blanks(10)},
        WidthCase{"AccentedCut", u"ÁÉÍÓÚÜÑ¡¿áéíóúüñÁÉÍÓÚÜÑ", u"ÁÉÍÓÚÜÑ¡¿áéíóúüñÁÉÍÓ"},
        // A pair at units 20 and 21 would be split: the high half becomes a blank.
        WidthCase{"PairStraddlingUnitTwenty", std::u16string(19, u'a') + Emoji, std::u16string(19, u'a') + u" "},
        WidthCase{"PairStraddlingWithMore", std::u16string(19, u'a') + Emoji + u"b", std::u16string(19, u'a') + u" "},
        WidthCase{"PairEndingAtUnitTwenty", std::u16string(18, u'a') + Emoji + u"b", std::u16string(18, u'a') + Emoji},
        WidthCase{"PairWithinField", u"a" + Emoji + u"b", u"a" + Emoji + u"b" + blanks(16)}), support::caseName);

TEST(VerbRecord, NeverAssignedFieldsHoldTwentyZeroUnits)
{
    const VerbRecord record;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        ASSERT_EQ(record.field(i), std::u16string(20, u'\0')) << "field " << i;
}

TEST(VerbRecord, NamedFieldsAreTheIndexedSlots)
{
    VerbRecord byIndex;
    for (int i = 0; i < VerbRecord::FieldCount; ++i) {
        std::string digits = std::to_string(i);
        byIndex.setField(i, std::u16string(digits.begin(), digits.end()));
    }
    EXPECT_EQ(byIndex.Infinitive(), byIndex.field(0));
    EXPECT_EQ(byIndex.PastParticiple(), byIndex.field(1));
    EXPECT_EQ(byIndex.PresentParticiple(), byIndex.field(2));
    EXPECT_EQ(byIndex.Extra1(), byIndex.field(3));
    EXPECT_EQ(byIndex.Extra2(), byIndex.field(4));
    for (int k = 0; k < VerbRecord::FormCount; ++k)
        EXPECT_EQ(byIndex.Forms(k), byIndex.field(5 + k)) << "form " << k;

    VerbRecord byName;
    byName.setInfinitive(u"0");
    byName.setPastParticiple(u"1");
    byName.setPresentParticiple(u"2");
    byName.setExtra1(u"3");
    byName.setExtra2(u"4");
    for (int k = 0; k < VerbRecord::FormCount; ++k) {
        std::string digits = std::to_string(5 + k);
        byName.setForms(k, std::u16string(digits.begin(), digits.end()));
    }
    EXPECT_EQ(byName, byIndex);
}

TEST(VerbRecord, IndexOutsideTheFiftyThreeFieldsThrows)
{
    VerbRecord record;
    for (int index : {-1, VerbRecord::FieldCount}) {
        EXPECT_THROW(record.setField(index, u"x"), std::out_of_range) << index;
        EXPECT_THROW(record.field(index), std::out_of_range) << index;
    }
}

TEST(VerbRecord, WithoutFillingDropsOnlyTrailingBlanksAndZeros)
{
    const struct {
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {u"ir" + blanks(18), u"ir"},
        {std::u16string(20, u'\0'), u""},
        {blanks(20), u""},
        {u"a b" + std::u16string(1, u'\0') + u" " + std::u16string(2, u'\0'), u"a b"},
        {u"  de pie" + blanks(12), u"  de pie"},
        {Twenty, Twenty},
        {u"食べる　" + blanks(16), u"食べる　"}, // the ideographic space is text
    };
    for (const auto& c : cases)
        EXPECT_EQ(verbdata::withoutFilling(c.text), c.expected);
}

} // namespace
