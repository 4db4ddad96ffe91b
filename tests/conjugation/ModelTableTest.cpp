// The model each verb is said to follow, and the table as a whole.
#include <gtest/gtest.h>

#include "TestName.h"
#include "support/Utf8.h"
#include "conjugation/CardLayout.h"
#include "conjugation/Conjugator.h"
#include "conjugation/ModelTable.h"

namespace {

using support::utf8;
namespace layout = conjugation::layout;

// regularByDefault tells a verb the table does not list from one it lists as regular: hablar and
// tuitear bear the same model name, but only tuitear was conjugated by assumption.
struct Named {
    const char16_t* verb;
    const char16_t* model;
    bool regularByDefault;
};

// The expected name joins the model and, after "・", the spelling change the ending calls for, as
// in "o→ue・綴り g→gu" for colgar. Unlisted verbs get the spelling part too: rugir is regular by
// default and still shows g→j.
const Named Names[] = {
    {u"hablar", u"規則動詞 (-ar)", false},
    {u"comer", u"規則動詞 (-er)", false},
    {u"vivir", u"規則動詞 (-ir)", false},
    {u"tuitear", u"規則動詞 (-ar)", true},
    {u"rugir", u"規則動詞 (-ir)・綴り g→j", true},
    {u"buscar", u"規則動詞 (-ar)・綴り c→qu", false},
    {u"sacar", u"規則動詞 (-ar)・綴り c→qu", false},
    {u"averiguar", u"規則動詞 (-ar)・綴り gu→gü", false},
    {u"coger", u"規則動詞 (-er)・綴り g→j", false},
    {u"pensar", u"e→ie", false},
    {u"colgar", u"o→ue・綴り g→gu", false},
    {u"sentir", u"e→ie, e→i", false},
    {u"pedir", u"e→i", false},
    {u"jugar", u"u→ue・綴り g→gu", false},
    {u"adquirir", u"i→ie", false},
    {u"enviar", u"i→í", false},
    {u"continuar", u"u→ú", false},
    {u"conocer", u"c→zc (conocer 型)", false},
    {u"traducir", u"conducir 型", false},
    {u"conducir", u"conducir 型 (-zc-・過去 -duje)", false},
    {u"huir", u"y の挿入 (construir 型)", false},
    {u"leer", u"i→y (leer 型)", false},
    {u"tener", u"不規則動詞 tener", false},
    {u"mantener", u"tener 型", false},
    {u"ser", u"不規則動詞 ser", false},
    {u"describir", u"escribir 型", false},
    {u"satisfacer", u"hacer 型 (satisfacer)", false},
    {u"bañarse", u"規則動詞 (-ar)", true},
    {u"mecer", u"規則動詞 (-er)・綴り c→z", false},
};

class ModelNameTest : public testing::TestWithParam<Named> {};

TEST_P(ModelNameTest, NamesTheModel)
{
    const Named& n = GetParam();
    conjugation::Conjugation c = conjugation::Conjugator().conjugate(n.verb);
    EXPECT_EQ(utf8(c.model), utf8(n.model)) << utf8(n.verb);
    EXPECT_EQ(c.regularByDefault, n.regularByDefault) << utf8(n.verb);
}

// Names the tests by verb alone, so each verb may have one row only.
INSTANTIATE_TEST_SUITE_P(Verbs, ModelNameTest, testing::ValuesIn(Names),
                         [](const auto& info) { return conjugation_test::testName(info.param.verb); });

TEST(ModelTableTest, ARegularVerbByDefaultSaysSo)
{
    conjugation::Conjugation c = conjugation::Conjugator().conjugate(u"tuitear");
    // The two wordings of summary hang on regularByDefault: the assumption is stated for tuitear,
    // while hablar, regular as well but listed, just gets its model named.
    EXPECT_EQ(c.summary(), u"表にない動詞のため規則動詞 (-ar)として活用しました。");
    EXPECT_EQ(conjugation::Conjugator().conjugate(u"hablar").summary(), u"活用の型: 規則動詞 (-ar)");
    EXPECT_EQ(conjugation::Conjugator().conjugate(u"tener").summary(), u"活用の型: 不規則動詞 tener");
}

// Every verb and root the table names conjugates into every field, and
// the verbs built on a head end in it.
TEST(ModelTableTest, EveryListedVerbGivesEveryForm)
{
    conjugation::Conjugator cj;
    const auto& table = conjugation::ModelTable::instance();
    auto verbs = table.listedVerbs();
    // A lower bound, not the exact size: it lets the table grow, yet fails if the table comes out
    // empty or badly cut short, when the loop below would pass having checked little.
    EXPECT_GT(verbs.size(), 300u);
    for (std::u16string_view verb : verbs) {
        conjugation::ModelChoice choice = table.find(verb);
        // Has to stop the test, as the pointer is followed in the next lines.
        ASSERT_NE(choice.model, nullptr);
        // A listed verb must be found through its own entry, not by its ending or the regular
        // default.
        EXPECT_EQ(choice.source, conjugation::ModelChoice::Source::Table) << utf8(verb);
        // A model without a head is not tied to any verb's ending, so there is nothing to compare.
        if (!choice.model->head.empty()) {
            // prefixLength counts the letters before the head: with the head tener, mantener needs
            // 3, and what is left must be the head exactly.
            EXPECT_EQ(verb.substr(choice.prefixLength), choice.model->head) << utf8(verb);
        }
        conjugation::Conjugation c = cj.conjugate(verb);
        ASSERT_TRUE(c.conjugated()) << utf8(verb);
        // A defective verb leaves out the tenses it does not have (soler: "fut cond imp").
        std::u16string_view missing = choice.model->missing;
        // Tells whether field i belongs to a tense that the model's missing list names. Fields
        // outside the tenses, such as the participles, are never lacking, and they are turned away
        // before tenseOf is asked about them.
        auto lacks = [&](int i) {
            // Indexed by tenseOf, so the names must stand in the vocabulary's order of tenses.
            static constexpr std::u16string_view Names[] = {u"pres", u"impf", u"fut", u"subj", u"ra", u"cond", u"pret", u"imp"};
            if (!vocabulary::isForm(i))
                return false;
            std::u16string_view name = Names[vocabulary::tenseOf(i)];
            // Accepts a name only as a whole word, bounded by a blank or an end of the list.
            // Otherwise "imp" would be found inside "impf", and a verb lacking the imperfect would
            // seem to lack the imperative too. After a partial hit the search goes on one
            // character further.
            for (std::size_t at = missing.find(name); at != std::u16string_view::npos; at = missing.find(name, at + 1))
                if ((at == 0 || missing[at - 1] == u' ') &&
                    (at + name.size() == missing.size() || missing[at + name.size()] == u' '))
                    return true;
            return false;
        };
        // Works in both directions: a field made by rule must be filled unless its tense is
        // missing, and a field that is neither rule-made nor the infinitive must be blank. For
        // "fut cond imp" a future form that did appear would fail just as a blank present would.
        for (int i = 0; i < layout::FieldCount; ++i)
            EXPECT_EQ(c.field(i).empty(), !(layout::isRuleField(i) || i == layout::Infinitive) || lacks(i))
                << utf8(verb) << ", field " << i;
    }
}

// A verb built on a head takes the head's forms: any prefix works for the
// heads that every such verb is built on.
TEST(ModelTableTest, VerbsBuiltOnAHeadTakeItsForms)
{
    struct Derived {
        const char16_t* verb;
        int field;
        const char16_t* form;
    };
    // Besides forms simply taken over (supuse, obtendré), the rows hold places where the prefix
    // matters: pospón, sostén and convén need an accent that pon, ten and ven do without, and
    // entrevió has one where vio has none. predice and maldeciré part from decir's di and diré, so
    // copying the head blindly would fail.
    static constexpr Derived cases[] = {
        {u"suponer", layout::Preterite, u"supuse"}, {u"posponer", layout::Imperative + 1, u"pospón"},
        {u"obtener", layout::Future, u"obtendré"}, {u"sostener", layout::Imperative + 1, u"sostén"},
        {u"intervenir", layout::Preterite + 2, u"intervino"}, {u"convenir", layout::Imperative + 1, u"convén"},
        {u"atraer", layout::Present, u"atraigo"}, {u"distraer", layout::Preterite + 5, u"distrajeron"},
        {u"decaer", layout::Preterite + 2, u"decayó"}, {u"equivaler", layout::Future, u"equivaldré"},
        {u"sobresalir", layout::Present, u"sobresalgo"}, {u"reproducir", layout::Preterite, u"reproduje"},
        {u"inscribir", layout::PastParticiple, u"inscrito"}, {u"descubrir", layout::PastParticiple, u"descubierto"},
        {u"envolver", layout::PastParticiple, u"envuelto"}, {u"resolver", layout::PastParticiple, u"resuelto"},
        {u"disolver", layout::Present, u"disuelvo"}, {u"predecir", layout::Imperative + 1, u"predice"},
        {u"maldecir", layout::Future, u"maldeciré"}, {u"entrever", layout::Preterite + 2, u"entrevió"},
        {u"desoír", layout::Present, u"desoigo"}, {u"reimprimir", layout::PastParticiple, u"reimpreso"},
        {u"sofreír", layout::PastParticiple, u"sofrito"}, {u"desandar", layout::Preterite, u"desanduve"},
        {u"conseguir", layout::Present, u"consigo"}, {u"corregir", layout::Present, u"corrijo"},
        {u"preferir", layout::Preterite + 2, u"prefirió"}, {u"divertir", layout::PresentParticiple, u"divirtiendo"},
        {u"impedir", layout::PresentSubjunctive + 3, u"impidamos"}, {u"promover", layout::Present, u"promuevo"},
        {u"escocer", layout::Present, u"escuezo"}, {u"retorcer", layout::PresentSubjunctive, u"retuerza"},
        {u"fotografiar", layout::Present, u"fotografío"}, {u"inquirir", layout::Present, u"inquiero"},
        {u"comprobar", layout::Present, u"compruebo"}, {u"rehuir", layout::Present, u"rehúyo"},
        {u"podrir", layout::Present, u"pudro"}, {u"podrir", layout::PastParticiple, u"podrido"},
        {u"pudrir", layout::PastParticiple, u"podrido"}, {u"desleír", layout::Present, u"deslío"},
        {u"engreír", layout::Preterite + 2, u"engrió"}, {u"yacer", layout::Present, u"yazco"},
    };
    conjugation::Conjugator cj;
    for (const Derived& d : cases)
        EXPECT_EQ(utf8(cj.conjugate(d.verb).field(d.field)), utf8(d.form)) << utf8(d.verb);
}

// A verb built on a head that an ending would also fit (-decir and -yacer
// end in vowel + -cir/-cer, as conocer does) follows its head, not the ending.
TEST(ModelTableTest, AnEndingNeverCatchesAVerbBuiltOnAHead)
{
    const auto& table = conjugation::ModelTable::instance();
    // Followed by its ending, entredecir would give entredezco in the present, as conocer gives
    // conozco. Both the source and the head are checked, so that a match by ending cannot pass.
    for (const char16_t* verb : {u"entredecir", u"subyacer"}) {
        conjugation::ModelChoice choice = table.find(verb);
        EXPECT_EQ(choice.source, conjugation::ModelChoice::Source::Table) << utf8(verb);
        ASSERT_NE(choice.model, nullptr);
        EXPECT_FALSE(choice.model->head.empty()) << utf8(verb);
    }
    conjugation::Conjugator cj;
    // The present shows decir's irregular first person and the participle below its irregular
    // stem, two forms that the ending's model could not supply.
    EXPECT_EQ(utf8(cj.conjugate(u"entredecir").field(layout::Present)), "entredigo");
    EXPECT_EQ(utf8(cj.conjugate(u"entredecir").field(layout::PastParticiple)), "entredicho");
}

} // namespace
