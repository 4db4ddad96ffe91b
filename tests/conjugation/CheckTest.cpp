// A card against the rules: what differs, what is only another accepted
// spelling, what is not filled; and the infinitives the engine refuses.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "TestName.h"
#include "support/Utf8.h"
#include "conjugation/CardLayout.h"
#include "conjugation/Conjugator.h"

namespace {

using conjugation::CardCheck;
using support::utf8;
using Verdict = CardCheck::Verdict;
namespace layout = conjugation::layout;

// A card filled with the rule's own forms.
std::array<std::u16string, 53> ruleCard(std::u16string_view infinitive)
{
    // The fields are copied out by index into a plain array, so a test can overwrite single ones
    // before it hands the card to check().
    conjugation::Conjugation c = conjugation::Conjugator().conjugate(infinitive);
    std::array<std::u16string, 53> card;
    for (int i = 0; i < 53; ++i)
        card[std::size_t(i)] = c.field(i);
    return card;
}

// The engine is compared with itself here: conjugate() fills the card and check() derives the
// forms again from the infinitive on it. A failure therefore points at the comparison or at the
// choice of checked fields, not at a wrong verb form.
TEST(CheckTest, TheRulesOwnFormsAgreeEverywhere)
{
    for (const char16_t* verb : {u"hablar", u"tener", u"bañarse", u"reír", u"construir", u"irse"}) {
        CardCheck r = conjugation::Conjugator().check(ruleCard(verb));
        EXPECT_TRUE(r.differing().empty()) << utf8(verb);
        EXPECT_TRUE(r.notFilled().empty()) << utf8(verb);
        // A field outside the rule fields must come back as NotChecked, even though ruleCard
        // filled it from the same conjugation.
        for (int i = 0; i < 53; ++i)
            EXPECT_EQ(r.verdicts[std::size_t(i)], layout::isRuleField(i) ? Verdict::Agrees : Verdict::NotChecked)
                << utf8(verb) << ", field " << i;
    }
}

// The spellings before 2010, and the forms the academy gives as equally
// standard, are variants, never differences.
struct Variant {
    // One spelling to put on an otherwise regular card. The field is a tense's first index plus
    // the person, counted from 0, so Preterite + 2 is the third person singular (rió) and Present
    // + 4 is vosotros (guiáis).
    const char16_t* verb;
    int field;
    const char16_t* stored;
};

// Each row becomes a test of its own through INSTANTIATE_TEST_SUITE_P. A row may also hold the
// form the rule itself gives; the test notices that and expects Agrees instead of Variant.
const Variant Variants[] = {
    {u"reír", layout::Preterite + 2, u"rió"},
    {u"reír", layout::PresentSubjunctive + 4, u"riáis"},
    {u"reírse", layout::Preterite + 2, u"se rió"},
    {u"sonreír", layout::Preterite + 2, u"sonrió"}, // the rule's own form: no variant needed, still not a difference
    {u"freír", layout::Preterite + 2, u"frió"},
    {u"freír", layout::PastParticiple, u"freído"},
    {u"criar", layout::Preterite, u"crié"},
    {u"criar", layout::Preterite + 2, u"crió"},
    {u"guiar", layout::Preterite, u"guié"},
    {u"guiar", layout::Present + 4, u"guiáis"},
    {u"fiar", layout::Preterite, u"fié"},
    {u"fiar", layout::PresentSubjunctive + 4, u"fiéis"},
    {u"liar", layout::Preterite, u"lié"},
    {u"piar", layout::Preterite + 2, u"pió"},
    {u"huir", layout::Preterite, u"huí"},
    {u"huir", layout::Present + 4, u"huís"},
    {u"ir", layout::Imperative + 3, u"vayamos"},
    {u"irse", layout::Imperative + 4, u"iros"},
    {u"imprimir", layout::PastParticiple, u"imprimido"},
    {u"proveer", layout::PastParticiple, u"proveído"},
    {u"satisfacer", layout::Imperative + 1, u"satisface"},
    {u"erguir", layout::Present, u"irgo"},
    {u"erguir", layout::PresentSubjunctive + 5, u"irgan"},
    {u"repatriar", layout::Present, u"repatrio"},
    {u"adecuar", layout::Present, u"adecúo"},
    {u"yacer", layout::Present, u"yazgo"},
    {u"predecir", layout::Future, u"predeciré"},
    {u"contradecir", layout::Conditional + 3, u"contradeciríamos"},
    {u"yacer", layout::Imperative + 1, u"yaz"},
    {u"sofreír", layout::Preterite + 2, u"sofrió"},
};

class VariantTest : public testing::TestWithParam<Variant> {};

// One field of a rule-made card is replaced, so whatever the verdict says is due to that spelling
// alone.
TEST_P(VariantTest, IsAcceptedAsAVariant)
{
    const Variant& v = GetParam();
    auto card = ruleCard(v.verb);
    // This has to be read before the next line overwrites the field, since afterwards the
    // comparison would always be true.
    bool same = card[std::size_t(v.field)] == v.stored;
    card[std::size_t(v.field)] = v.stored;
    CardCheck r = conjugation::Conjugator().check(card);
    EXPECT_EQ(r.verdicts[std::size_t(v.field)], same ? Verdict::Agrees : Verdict::Variant)
        << utf8(v.verb) << ": " << utf8(v.stored) << " against " << utf8(r.rule.field(v.field));
    // Neither Agrees nor Variant may put a field on the differing list.
    EXPECT_TRUE(r.differing().empty());
}

// The running index keeps the names unique, as googletest requires, even where two rows share a
// verb and a field.
INSTANTIATE_TEST_SUITE_P(Spellings, VariantTest, testing::ValuesIn(Variants), [](const auto& info) {
    return conjugation_test::testName(info.param.verb) + "_" + std::to_string(info.param.field) + "_" +
           std::to_string(info.index);
});

// Several kinds of deviation sit on one card, so the test also shows that they don't disturb each
// other: each field lands in its own list or in none.
TEST(CheckTest, WrongFormsDifferAndEmptyOnesAreOnlyNotFilled)
{
    auto card = ruleCard(u"pensar");
    card[layout::Present] = u"penso";                   // the stem change missed
    card[layout::Preterite] = u"pense";                 // the accent missed
    card[layout::Imperative + 4] = u"pensá";            // voseo is not the card's vosotros
    card[layout::PastParticiple] = u"";
    // Blanks alone count as not filled, just like the empty string above.
    card[layout::Future + 3] = u"   ";
    card[layout::Extra1] = u"考える";                   // free fields are never checked
    card[layout::Imperative] = u"x";                    // nor the imperative's yo
    CardCheck r = conjugation::Conjugator().check(card);
    // The vectors are compared with their order, so differing() must list the fields in this
    // sequence, and notFilled() likewise on the next line.
    EXPECT_EQ(r.differing(), (std::vector<int>{layout::Present, layout::Preterite, layout::Imperative + 4}));
    EXPECT_EQ(r.notFilled(), (std::vector<int>{layout::PastParticiple, layout::Future + 3}));
    EXPECT_EQ(r.verdicts[layout::Extra1], Verdict::NotChecked);
    EXPECT_EQ(r.verdicts[layout::Imperative], Verdict::NotChecked);
    // The result carries the rule's form, not the card's "penso", so a caller can show what was
    // expected.
    EXPECT_EQ(r.rule.field(layout::Present), u"pienso");
    EXPECT_EQ(r.rule.model, u"e→ie");
}

TEST(CheckTest, BlanksAroundAndInsideAStoredFormDoNotCount)
{
    auto card = ruleCard(u"bañarse");
    card[layout::Infinitive] = u" bañarse   ";
    card[layout::Present] = u"  me   baño ";
    // U+3000 is the ideographic space, which has to separate the pronoun from the verb as well as
    // an ordinary space does.
    card[layout::Present + 1] = u"te\u3000bañas";
    // The length is given because a constructor from the bare pointer would stop at the first
    // U+0000. It counts 7 characters of "se baña" and 3 of filling.
    card[layout::Present + 2] = std::u16string(u"se baña\0\0\0", 10); // the file's U+0000 filling
    CardCheck r = conjugation::Conjugator().check(card);
    // Without this the next line could pass for the wrong reason: a refused infinitive leaves
    // every field unchecked, and so nothing differing.
    EXPECT_TRUE(r.rule.conjugated());
    EXPECT_TRUE(r.differing().empty());
}

// The pronoun is part of the expected form: "baño" is compared with "me baño", and ignoring blanks
// doesn't make them equal.
TEST(CheckTest, AReflexiveFormWithoutItsPronounDiffers)
{
    auto card = ruleCard(u"bañarse");
    card[layout::Present] = u"baño";
    EXPECT_EQ(conjugation::Conjugator().check(card).differing(), std::vector<int>{layout::Present});
}

TEST(CheckTest, NothingIsCheckedWhenTheInfinitiveIsNoVerb)
{
    // All the other fields still hold good forms of hablar, so only the infinitive can be what
    // stops the check.
    auto card = ruleCard(u"hablar");
    card[layout::Infinitive] = u"casa";
    CardCheck r = conjugation::Conjugator().check(card);
    EXPECT_EQ(r.rule.status, conjugation::Conjugation::Status::NotAVerb);
    for (Verdict v : r.verdicts)
        EXPECT_EQ(v, Verdict::NotChecked);
}

// Only an infinitive is conjugated; anything else is refused, never guessed.
TEST(NotAVerbTest, OnlyInfinitivesAreTaken)
{
    using Status = conjugation::Conjugation::Status;
    struct Case {
        const char16_t* text;
        Status status;
    };
    // The near misses matter most: "ar" and "er" are bare endings while "ir" is a verb, "bañase"
    // ends in -se without an infinitive before it, and "hablar algo" has a blank inside, whereas
    // blanks around "hablar" are allowed. Blanks alone are Empty, not NotAVerb.
    static constexpr Case cases[] = {
        {u"", Status::Empty}, {u"   ", Status::Empty}, {u"\u3000", Status::Empty},
        {u"casa", Status::NotAVerb}, {u"hablo", Status::NotAVerb}, {u"hablado", Status::NotAVerb},
        {u"ar", Status::NotAVerb}, {u"er", Status::NotAVerb}, {u"se", Status::NotAVerb},
        {u"bañase", Status::NotAVerb}, {u"hablar algo", Status::NotAVerb}, {u"habl4r", Status::NotAVerb},
        {u"to speak", Status::NotAVerb}, {u"話す", Status::NotAVerb}, {u"hablar-", Status::NotAVerb},
        {u"hablar", Status::Conjugated}, {u"  hablar ", Status::Conjugated}, {u"Hablar", Status::Conjugated},
        {u"ir", Status::Conjugated}, {u"irse", Status::Conjugated}, {u"oír", Status::Conjugated},
        {u"ÑOÑAR", Status::Conjugated},
    };
    // One conjugator serves all the cases, so a refused text must leave nothing behind that
    // changes the next result.
    conjugation::Conjugator cj;
    for (const Case& c : cases) {
        conjugation::Conjugation r = cj.conjugate(c.text);
        EXPECT_EQ(r.status, c.status) << '"' << utf8(c.text) << '"';
        // A refusal leaves the fields from index 1 on empty, so no guessed form can reach a card,
        // but it still gives a summary to show. Field 0 is left out of the loop.
        if (r.status != Status::Conjugated) {
            for (int i = 1; i < layout::FieldCount; ++i)
                EXPECT_EQ(r.field(i), u"") << utf8(c.text) << ", field " << i;
            EXPECT_FALSE(r.summary().empty());
        }
    }
    // The infinitive loses its outer blanks but keeps its capital, while the forms derived from it
    // are in lower case, as the next line shows.
    EXPECT_EQ(cj.conjugate(u"  Hablar ").field(layout::Infinitive), u"Hablar");
    EXPECT_EQ(cj.conjugate(u"Hablar").field(layout::Present), u"hablo");
    EXPECT_EQ(cj.conjugate(u"casa").summary(),
              u"「casa」は -ar・-er・-ir（再帰動詞は -arse・-erse・-irse）で終わる不定法ではないため、活用できません。");
}

} // namespace
