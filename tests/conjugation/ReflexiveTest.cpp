// Reflexive infinitives: the pronoun before every finite form, attached to
// the gerund and the affirmative imperative with the accent the longer
// word needs, the -s of nosotros and the -d of vosotros dropped.
#include <gtest/gtest.h>

#include "TestName.h"
#include "support/Utf8.h"
#include "conjugation/CardLayout.h"
#include "conjugation/Conjugator.h"

namespace {

using support::utf8;
namespace layout = conjugation::layout;

struct Attached {
    const char16_t* verb;
    const char16_t* gerund;
    const char16_t* imperative[5]; // tú, usted, nosotros, vosotros, ustedes
};

const Attached AttachedForms[] = {
    {u"bañarse", u"bañándose", {u"báñate", u"báñese", u"bañémonos", u"bañaos", u"báñense"}},
    {u"levantarse", u"levantándose", {u"levántate", u"levántese", u"levantémonos", u"levantaos", u"levántense"}},
    {u"ponerse", u"poniéndose", {u"ponte", u"póngase", u"pongámonos", u"poneos", u"pónganse"}},
    {u"vestirse", u"vistiéndose", {u"vístete", u"vístase", u"vistámonos", u"vestíos", u"vístanse"}},
    {u"dormirse", u"durmiéndose", {u"duérmete", u"duérmase", u"durmámonos", u"dormíos", u"duérmanse"}},
    {u"reírse", u"riéndose", {u"ríete", u"ríase", u"riámonos", u"reíos", u"ríanse"}},
    {u"irse", u"yéndose", {u"vete", u"váyase", u"vámonos", u"idos", u"váyanse"}},
    {u"hacerse", u"haciéndose", {u"hazte", u"hágase", u"hagámonos", u"haceos", u"háganse"}},
    {u"sentarse", u"sentándose", {u"siéntate", u"siéntese", u"sentémonos", u"sentaos", u"siéntense"}},
    {u"estarse", u"estándose", {u"estate", u"estese", u"estémonos", u"estaos", u"estense"}},
    {u"despedirse", u"despidiéndose", {u"despídete", u"despídase", u"despidámonos", u"despedíos", u"despídanse"}},
    {u"caerse", u"cayéndose", {u"cáete", u"cáigase", u"caigámonos", u"caeos", u"cáiganse"}},
    {u"mantenerse", u"manteniéndose", {u"mantente", u"manténgase", u"mantengámonos", u"manteneos", u"manténganse"}},
    {u"darse", u"dándose", {u"date", u"dese", u"démonos", u"daos", u"dense"}},
    {u"verse", u"viéndose", {u"vete", u"véase", u"veámonos", u"veos", u"véanse"}},
    {u"oírse", u"oyéndose", {u"óyete", u"óigase", u"oigámonos", u"oíos", u"óiganse"}},
    {u"huirse", u"huyéndose", {u"húyete", u"húyase", u"huyámonos", u"huíos", u"húyanse"}},
};

class AttachedPronounTest : public testing::TestWithParam<Attached> {};

TEST_P(AttachedPronounTest, GerundAndImperativeCarryThePronoun)
{
    const Attached& a = GetParam();
    conjugation::Conjugation c = conjugation::Conjugator().conjugate(a.verb);
    ASSERT_TRUE(c.conjugated());
    EXPECT_TRUE(c.reflexive);
    EXPECT_EQ(utf8(c.field(layout::PresentParticiple)), utf8(a.gerund));
    EXPECT_EQ(c.field(layout::Imperative), u"");
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(utf8(c.field(layout::Imperative + 1 + k)), utf8(a.imperative[k])) << utf8(a.verb) << ", person " << k + 2;
}

INSTANTIATE_TEST_SUITE_P(Verbs, AttachedPronounTest, testing::ValuesIn(AttachedForms),
                         [](const auto& info) { return conjugation_test::testName(info.param.verb); });

// The finite forms are the plain verb's with the pronoun before them; the
// participle stays plain and the infinitive is kept as given.
TEST(ReflexiveTest, FiniteFormsAreThePlainOnesAfterThePronoun)
{
    static constexpr const char16_t* pairs[][2] = {
        {u"bañarse", u"bañar"}, {u"acostarse", u"acostar"}, {u"irse", u"ir"}, {u"reírse", u"reír"},
        {u"arrepentirse", u"arrepentir"}, {u"quejarse", u"quejar"}, {u"atreverse", u"atrever"},
    };
    static constexpr const char16_t* pronouns[6] = {u"me ", u"te ", u"se ", u"nos ", u"os ", u"se "};
    conjugation::Conjugator cj;
    for (const auto& pair : pairs) {
        conjugation::Conjugation r = cj.conjugate(pair[0]);
        conjugation::Conjugation plain = cj.conjugate(pair[1]);
        EXPECT_EQ(r.field(layout::Infinitive), pair[0]);
        EXPECT_EQ(r.field(layout::PastParticiple), plain.field(layout::PastParticiple));
        for (int i = layout::Present; i < layout::Imperative; ++i)
            EXPECT_EQ(utf8(r.field(i)), utf8(pronouns[(i - layout::Present) % 6] + plain.field(i)))
                << utf8(pair[0]) << ", field " << i;
        EXPECT_EQ(r.model, plain.model);
    }
}

// The card's fields hold 20 characters; everyday reflexive verbs fit, the
// longest form being the nosotros conditional or -ra subjunctive. Whether a
// form fits the file's 20 bytes is the card's question, not the engine's.
TEST(ReflexiveTest, EverydayReflexiveFormsFitTwentyCharacters)
{
    static constexpr const char16_t* verbs[] = {
        u"bañarse", u"levantarse", u"acostarse", u"despertarse", u"vestirse", u"ducharse", u"sentarse",
        u"llamarse", u"quedarse", u"preocuparse", u"divertirse", u"arrepentirse", u"irse", u"casarse",
        u"enamorarse", u"quejarse", u"equivocarse", u"acordarse", u"sentirse", u"despedirse",
    };
    conjugation::Conjugator cj;
    for (const char16_t* verb : verbs) {
        conjugation::Conjugation c = cj.conjugate(verb);
        for (int i = 0; i < layout::FieldCount; ++i)
            EXPECT_LE(c.field(i).size(), 20u) << utf8(verb) << ", field " << i << ": " << utf8(c.field(i));
    }
}

} // namespace
