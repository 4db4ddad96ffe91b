// The drill's tenses the card does not hold: haber's forms with the past
// participle, and the imperfect subjunctive in -se.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "TestName.h"
#include "support/Utf8.h"
#include "conjugation/Conjugator.h"

namespace {

using support::utf8;
using Forms = std::array<std::u16string, conjugation::Conjugator::DrillOnlyFormCount>;

// One verb with its expected drill-only forms, written out by hand. The index into tenses is the
// tense's place among the drill-only tenses, which are numbered on from 8, so tenses[0] is tense 8
// and tenses[7] tense 15. Within one string the six persons are joined by "|".
struct Paradigm {
    const char16_t* verb;
    // Each drill-only tense's six forms, blank-separated persons, "|" between tenses.
    const char16_t* tenses[8];
};

// Each verb covers a different source of the forms: hablar is regular, escribir has an irregular
// participle (escrito), tener an irregular stem in the -se tense (tuviese), and lavarse puts its
// pronoun before haber, or before the verb itself in lavase. The strings must keep the engine's
// tense order, since the test matches them by position alone.
const Paradigm Paradigms[] = {
    {u"hablar",
     {u"he hablado|has hablado|ha hablado|hemos hablado|habéis hablado|han hablado",
      u"había hablado|habías hablado|había hablado|habíamos hablado|habíais hablado|habían hablado",
      u"hube hablado|hubiste hablado|hubo hablado|hubimos hablado|hubisteis hablado|hubieron hablado",
      u"habré hablado|habrás hablado|habrá hablado|habremos hablado|habréis hablado|habrán hablado",
      u"habría hablado|habrías hablado|habría hablado|habríamos hablado|habríais hablado|habrían hablado",
      u"haya hablado|hayas hablado|haya hablado|hayamos hablado|hayáis hablado|hayan hablado",
      u"hubiera hablado|hubieras hablado|hubiera hablado|hubiéramos hablado|hubierais hablado|hubieran hablado",
      u"hablase|hablases|hablase|hablásemos|hablaseis|hablasen"}},
    {u"escribir",
     {u"he escrito|has escrito|ha escrito|hemos escrito|habéis escrito|han escrito",
      u"había escrito|habías escrito|había escrito|habíamos escrito|habíais escrito|habían escrito",
      u"hube escrito|hubiste escrito|hubo escrito|hubimos escrito|hubisteis escrito|hubieron escrito",
      u"habré escrito|habrás escrito|habrá escrito|habremos escrito|habréis escrito|habrán escrito",
      u"habría escrito|habrías escrito|habría escrito|habríamos escrito|habríais escrito|habrían escrito",
      u"haya escrito|hayas escrito|haya escrito|hayamos escrito|hayáis escrito|hayan escrito",
      u"hubiera escrito|hubieras escrito|hubiera escrito|hubiéramos escrito|hubierais escrito|hubieran escrito",
      u"escribiese|escribieses|escribiese|escribiésemos|escribieseis|escribiesen"}},
    {u"tener",
     {u"he tenido|has tenido|ha tenido|hemos tenido|habéis tenido|han tenido",
      u"había tenido|habías tenido|había tenido|habíamos tenido|habíais tenido|habían tenido",
      u"hube tenido|hubiste tenido|hubo tenido|hubimos tenido|hubisteis tenido|hubieron tenido",
      u"habré tenido|habrás tenido|habrá tenido|habremos tenido|habréis tenido|habrán tenido",
      u"habría tenido|habrías tenido|habría tenido|habríamos tenido|habríais tenido|habrían tenido",
      u"haya tenido|hayas tenido|haya tenido|hayamos tenido|hayáis tenido|hayan tenido",
      u"hubiera tenido|hubieras tenido|hubiera tenido|hubiéramos tenido|hubierais tenido|hubieran tenido",
      u"tuviese|tuvieses|tuviese|tuviésemos|tuvieseis|tuviesen"}},
    {u"lavarse",
     {u"me he lavado|te has lavado|se ha lavado|nos hemos lavado|os habéis lavado|se han lavado",
      u"me había lavado|te habías lavado|se había lavado|nos habíamos lavado|os habíais lavado|se habían lavado",
      u"me hube lavado|te hubiste lavado|se hubo lavado|nos hubimos lavado|os hubisteis lavado|se hubieron lavado",
      u"me habré lavado|te habrás lavado|se habrá lavado|nos habremos lavado|os habréis lavado|se habrán lavado",
      u"me habría lavado|te habrías lavado|se habría lavado|nos habríamos lavado|os habríais lavado|se habrían lavado",
      u"me haya lavado|te hayas lavado|se haya lavado|nos hayamos lavado|os hayáis lavado|se hayan lavado",
      u"me hubiera lavado|te hubieras lavado|se hubiera lavado|nos hubiéramos lavado|os hubierais lavado|se hubieran lavado",
      u"me lavase|te lavases|se lavase|nos lavásemos|os lavaseis|se lavasen"}},
};

class DrillOnlyTest : public testing::TestWithParam<Paradigm> {};

TEST_P(DrillOnlyTest, MakesEveryPersonOfEveryTense)
{
    const Paradigm& p = GetParam();
    // The forms come back as one flat array, six persons to a tense, with no marks between the
    // tenses.
    const Forms forms = conjugation::Conjugator().drillOnlyForms(p.verb);
    for (int t = 0; t < 8; ++t) {
        std::u16string expected = p.tenses[t];
        std::u16string made;
        // Joins one tense in the table's own notation so that a single comparison covers six
        // persons. The first person gets no separator. For t = 7 and person = 3 the index is 45,
        // hablar's hablásemos. A form left blank would show as two bars side by side.
        for (int person = 0; person < 6; ++person)
            made += (person ? u"|" : u"") + forms[std::size_t(t * 6 + person)];
        // Compared as UTF-8 so that a failure prints the letters; the tense is reported by its
        // number from 8 on, not by t.
        EXPECT_EQ(utf8(made), utf8(expected)) << utf8(p.verb) << " tense " << 8 + t;
    }
}

// The verb becomes the test's name. GoogleTest wants such names unique within the suite, so a verb
// may stand only once in Paradigms.
INSTANTIATE_TEST_SUITE_P(Verbs, DrillOnlyTest, testing::ValuesIn(Paradigms),
                         [](const auto& info) { return conjugation_test::testName(info.param.verb); });

TEST(DrillOnlyFormsTest, SingleFormsOfOtherVerbs)
{
    struct Single {
        const char16_t* verb;
        // For example 45 is (15 - 8) * 6 + 3: the -se tense, fourth person, fuésemos for ir.
        int index; // (tense - 8) * 6 + person
        const char16_t* form;
    };
    // Spot checks where a form is easily built wrongly: haber as its own auxiliary (ha habido),
    // pudrir with the participle podrido, and stems taken from the preterite (dijese, leyese,
    // durmiese). "Hablar " with its capital and trailing blank must give the same as hablar.
    const Single singles[] = {
        {u"ser", 0, u"he sido"},        {u"ir", 2, u"ha ido"},          {u"irse", 0, u"me he ido"},
        {u"haber", 2, u"ha habido"},    {u"volver", 8, u"había vuelto"}, {u"morir", 5, u"han muerto"},
        {u"decir", 42, u"dijese"},      {u"ir", 45, u"fuésemos"},        {u"pedir", 47, u"pidiesen"},
        {u"leer", 42, u"leyese"},       {u"dormir", 44, u"durmiese"},    {u"pudrir", 0, u"he podrido"},
        {u"Hablar ", 1, u"has hablado"}, {u"imprimir", 0, u"he impreso"},
    };
    conjugation::Conjugator cj;
    for (const Single& s : singles)
        EXPECT_EQ(utf8(cj.drillOnlyForms(s.verb)[std::size_t(s.index)]), utf8(s.form)) << utf8(s.verb);
}

// The result is an array of fixed size, so "no verb" shows as every element being blank, not as an
// empty container. The inputs are nothing, blanks alone, a word without an infinitive ending, and
// an infinitive spoilt by a digit.
TEST(DrillOnlyFormsTest, BlankForWhatIsNoVerb)
{
    conjugation::Conjugator cj;
    for (const char16_t* text : {u"", u"   ", u"casa", u"hablar2"})
        for (const std::u16string& form : cj.drillOnlyForms(text))
            EXPECT_TRUE(form.empty()) << utf8(text);
}

TEST(DrillOnlyFormsTest, RegularFormsIgnoreTheModel)
{
    // What a learner who missed the irregularity writes: the regular endings on the verb's own stem.
    conjugation::Conjugator cj;
    // Persons count from 0 in fieldOf, so 0 is yo and 2 the third person. The stem ten- with -o
    // gives teno, where the model would give tengo.
    const conjugation::Conjugation tener = cj.conjugateRegularly(u"tener");
    EXPECT_EQ(utf8(tener.field(vocabulary::fieldOf(vocabulary::tense::Present, 0))), "teno");
    EXPECT_EQ(utf8(tener.field(vocabulary::fieldOf(vocabulary::tense::Preterite, 2))), "tenió");
    const conjugation::Conjugation pensar = cj.conjugateRegularly(u"pensar");
    EXPECT_EQ(utf8(pensar.field(vocabulary::fieldOf(vocabulary::tense::Present, 0))), "penso");
    const conjugation::Conjugation buscar = cj.conjugateRegularly(u"buscar");
    // Spelling rules still hold without the model: c becomes qu before e to keep the sound, so the
    // expected form is busqué and not buscé.
    EXPECT_EQ(utf8(buscar.field(vocabulary::fieldOf(vocabulary::tense::Preterite, 0))), "busqué");
    // Handing over a finished conjugation makes the compound forms use its participle, here the
    // regular escribido, where asking by the verb's name gives escrito.
    EXPECT_EQ(utf8(cj.drillOnlyForms(cj.conjugateRegularly(u"escribir"))[0]), "he escribido");
    EXPECT_EQ(utf8(cj.drillOnlyForms(cj.conjugateRegularly(u"lavarse"))[0]), "me he lavado");
}

} // namespace
