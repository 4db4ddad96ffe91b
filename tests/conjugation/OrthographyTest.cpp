// Syllables and written accents, which every form's spelling rests on.
#include <gtest/gtest.h>

#include "TestName.h"
#include "support/Utf8.h"
#include "conjugation/Orthography.h"

namespace {

using support::utf8;
namespace ortho = conjugation::orthography;

struct Word {
    const char16_t* written; // as the current rules write it
    int syllables;
    const char16_t* before2010; // the older spelling, or "" where it is the same
};

const Word Words[] = {
    {u"hablo", 2, u""}, {u"hablé", 2, u""}, {u"hablábamos", 4, u""}, {u"envío", 3, u""},
    {u"continúo", 4, u""}, {u"reúno", 3, u""}, {u"prohíbo", 3, u""}, {u"rehíce", 3, u""},
    {u"río", 2, u""}, {u"rio", 1, u"rió"}, {u"riais", 1, u"riáis"}, {u"fie", 1, u"fié"},
    {u"guie", 1, u"guié"}, {u"guiais", 1, u"guiáis"}, {u"hui", 1, u"huí"}, {u"huis", 1, u"huís"},
    {u"construís", 2, u""}, {u"oí", 2, u""}, {u"leí", 2, u""}, {u"reís", 2, u""},
    {u"veis", 1, u""}, {u"pie", 1, u"pié"}, {u"doy", 1, u""}, {u"estoy", 2, u""},
    {u"sigue", 2, u""}, {u"averigüé", 4, u""}, {u"bañaos", 3, u""}, {u"vestíos", 3, u""},
    {u"báñate", 3, u""}, {u"bañémonos", 4, u""}, {u"prevén", 2, u""}, {u"sobresal", 3, u""},
};

class OrthographyTest : public testing::TestWithParam<Word> {};

// Taking the accent off and writing it back from the stressed letter gives
// the word again; counting its syllables two ways agrees.
TEST_P(OrthographyTest, StressAndSyllables)
{
    const Word& w = GetParam();
    std::u16string_view written = w.written;
    int stressed = ortho::stressedLetter(written);
    ASSERT_GE(stressed, 0) << utf8(written);
    EXPECT_EQ(utf8(ortho::writeStress(ortho::withoutAccents(written), stressed)), utf8(written));
    EXPECT_EQ(ortho::syllableCount(written), w.syllables) << utf8(written);
    EXPECT_EQ(ortho::isMonosyllable(written), w.syllables == 1) << utf8(written);
    EXPECT_EQ(utf8(ortho::formerSpelling(written, stressed)), utf8(w.before2010)) << utf8(written);
}

INSTANTIATE_TEST_SUITE_P(Words, OrthographyTest, testing::ValuesIn(Words),
                         [](const auto& info) { return conjugation_test::testName(info.param.written) + "_" + std::to_string(info.index); });

// A monosyllable written with an ending's accent loses it; a longer word
// built on a monosyllable gains one where the rules ask.
TEST(OrthographyRulesTest, AccentFollowsTheWordNotItsParts)
{
    EXPECT_EQ(ortho::writeStress(u"fié", 2), u"fie");
    EXPECT_EQ(ortho::writeStress(u"preves", 4), u"prevés");
    EXPECT_EQ(ortho::writeStress(u"deten", 3), u"detén");
    EXPECT_EQ(ortho::writeStress(u"sonrio", 5), u"sonrió");
    EXPECT_EQ(ortho::writeStress(u"bañandose", 3), u"bañándose");
    EXPECT_EQ(ortho::writeStress(u"poneos", 3), u"poneos");
    EXPECT_EQ(ortho::writeStress(u"ahumo", 2), u"ahúmo");
}

} // namespace
