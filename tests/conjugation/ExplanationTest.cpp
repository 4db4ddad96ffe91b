// What the engine says of a verb and of each of its forms: the model's
// name with what a derived verb does otherwise than its head, and the steps
// that made each form.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestName.h"
#include "support/Utf8.h"
#include "conjugation/CardLayout.h"
#include "conjugation/Conjugator.h"

namespace {

using support::utf8;
using conjugation::RuleKind;
namespace layout = conjugation::layout;

// The model's name takes three shapes here: a head itself reads "不規則動詞 decir", a verb that follows
// its head reads "tener 型", and one that departs from it adds the regular parts in brackets. The
// whole string is compared, so a change of wording in the engine has to be made here too.
struct Summary {
    const char16_t* verb;
    const char16_t* model;
};

// A derived verb whose model is not its head's says where it parts from it;
// one that follows its head in everything keeps the plain "<head> 型".
const Summary Summaries[] = {
    {u"bendecir", u"decir 型 (未来・過去分詞は規則形)"},
    {u"maldecir", u"decir 型 (未来・過去分詞は規則形)"},
    {u"predecir", u"decir 型 (命令法 tú は規則形)"},
    {u"contradecir", u"decir 型 (命令法 tú は規則形)"},
    {u"decir", u"不規則動詞 decir"},
    {u"mantener", u"tener 型"},
    {u"traducir", u"conducir 型"},
    {u"prever", u"ver 型"},
    {u"bienquerer", u"querer 型"},
};

class SummaryTest : public testing::TestWithParam<Summary> {};

TEST_P(SummaryTest, SaysWhatTheModelCovers)
{
    // Goes through conjugate, not explain; that both give the same model name is checked in
    // ExplainsTheEnginesOwnFormsEach.
    EXPECT_EQ(utf8(conjugation::Conjugator().conjugate(GetParam().verb).model), utf8(GetParam().model));
}

INSTANTIATE_TEST_SUITE_P(Verbs, SummaryTest, testing::ValuesIn(Summaries),
                         [](const auto& info) { return conjugation_test::testName(info.param.verb); });

// A form, the rule that must be among its steps, and the one-line reason.
// `field` counts the card's fields; from DrillOnly on, the drill's own forms.
constexpr int DrillOnly = 100;
// One form with what must be said of it. kind needs to match just one of the form's steps, while
// reason is the complete line and so pins down the wording and order of everything told. An empty
// form stands for one the verb does not have, which still needs its reason.
struct Step {
    const char16_t* verb;
    int field;
    const char16_t* form;
    RuleKind kind;
    const char16_t* reason;
};

// A tense's constant is the field of its first person, and the number added is the person from 0:
// Imperative + 1 is tú. Drill forms add tense * 6 + person to DrillOnly, so DrillOnly + 2 * 6 + 2
// is 114, the third drill tense in the third person, hubo dicho. Where several rules worked on a
// form, the reason joins them with "、" in one line, as for juegue: first the vowel u→ue, then the
// spelling g→gu.
const Step Steps[] = {
    {u"hablar", layout::Present, u"hablo", RuleKind::RegularStem, u"規則形"},
    {u"pensar", layout::Present, u"pienso", RuleKind::ChangedStem, u"語幹母音 e→ie（強勢のある音節）"},
    {u"pensar", layout::Present + 3, u"pensamos", RuleKind::Ending, u"規則形"},
    {u"contar", layout::Imperative + 1, u"cuenta", RuleKind::ChangedStem, u"語幹母音 o→ue（強勢のある音節）"},
    {u"pedir", layout::Present, u"pido", RuleKind::ChangedStem, u"語幹母音 e→i（強勢のある音節）"},
    {u"pedir", layout::Preterite + 2, u"pidió", RuleKind::ChangedStem, u"語幹母音 e→i（語尾に強勢、二重母音か a が続く）"},
    {u"jugar", layout::PresentSubjunctive, u"juegue", RuleKind::SoundSpelling,
     u"語幹母音 u→ue（強勢のある音節）、綴り字の変化 g→gu（e の前で [g] の音を保つ）"},
    {u"adquirir", layout::Present, u"adquiero", RuleKind::ChangedStem, u"語幹母音 i→ie（強勢のある音節）"},
    {u"enviar", layout::Present, u"envío", RuleKind::ChangedStem,
     u"語幹の弱母音 i に強勢（二重母音にならない）、強勢符号 í：隣の母音と別の音節（分立）であることを示す"},
    {u"continuar", layout::Present, u"continúo", RuleKind::WrittenAccent,
     u"語幹の弱母音 u に強勢（二重母音にならない）、強勢符号 ú：隣の母音と別の音節（分立）であることを示す"},
    {u"reunir", layout::Present, u"reúno", RuleKind::WrittenAccent,
     u"語幹の弱母音 u に強勢（二重母音にならない）、強勢符号 ú：隣の母音と別の音節（分立）であることを示す"},
    // The h between the vowels does not join them: the accent alone shows it.
    {u"prohibir", layout::Present, u"prohíbo", RuleKind::WrittenAccent, u"強勢符号 í：隣の母音と別の音節（分立）であることを示す"},
    {u"rehusar", layout::Present, u"rehúso", RuleKind::WrittenAccent, u"強勢符号 ú：隣の母音と別の音節（分立）であることを示す"},
    {u"aislar", layout::Present, u"aíslo", RuleKind::WrittenAccent,
     u"語幹の弱母音 i に強勢（二重母音にならない）、強勢符号 í：隣の母音と別の音節（分立）であることを示す"},
    {u"construir", layout::Present, u"construyo", RuleKind::ChangedStem, u"語幹に y を挿入（o・a・e の前）"},
    {u"construir", layout::Preterite + 2, u"construyó", RuleKind::SoundSpelling, u"綴り字の変化 i→y（母音にはさまれた強勢のない i）"},
    {u"conocer", layout::PresentSubjunctive, u"conozca", RuleKind::ChangedStem, u"c→zc（o・a の前）"},
    {u"conducir", layout::Preterite + 2, u"condujo", RuleKind::RootForms,
     u"語根 -ducir の形：不規則な語幹 conduj-（点過去）、強変化の語尾 -o（強勢は語幹に、強勢符号なし）"},
    {u"conducir", layout::PresentSubjunctive, u"conduzca", RuleKind::RootForms,
     u"語根 -ducir の形：直説法現在 yo の形 conduzco からの語幹 conduzc-"},
    {u"tener", layout::Preterite, u"tuve", RuleKind::IrregularStem,
     u"不規則な語幹 tuv-（点過去）、強変化の語尾 -e（強勢は語幹に、強勢符号なし）"},
    {u"tener", layout::Future, u"tendré", RuleKind::IrregularStem, u"不規則な未来語幹 tendr-"},
    {u"tener", layout::PresentSubjunctive + 3, u"tengamos", RuleKind::IrregularStem,
     u"直説法現在 yo の形 tengo からの語幹 teng-"},
    {u"decir", layout::PastParticiple, u"dicho", RuleKind::IrregularStem, u"不規則な過去分詞 dicho"},
    {u"decir", layout::Imperative + 1, u"di", RuleKind::IrregularStem, u"命令法 tú の不規則形 di"},
    // bendecir takes decir's stems but not its future, participle or tú form.
    {u"bendecir", layout::Future, u"bendeciré", RuleKind::RegularStem, u"規則形"},
    {u"bendecir", layout::PastParticiple, u"bendecido", RuleKind::RegularStem, u"規則形"},
    {u"bendecir", layout::Imperative + 1, u"bendice", RuleKind::ChangedStem, u"語幹母音 e→i（強勢のある音節）"},
    {u"bendecir", layout::Present, u"bendigo", RuleKind::RootForms, u"語根 -decir の形：1 人称単数の不規則形 bendigo"},
    {u"reír", layout::Preterite + 2, u"rio", RuleKind::WrittenAccent,
     u"語幹母音 e→i（語尾に強勢、二重母音か a が続く）、1 音節の語なので強勢符号なし（2010 年の正書法）。従来の rió も認められる"},
    {u"reír", layout::Present + 3, u"reímos", RuleKind::WrittenAccent, u"強勢符号 í：隣の母音と別の音節（分立）であることを示す"},
    {u"buscar", layout::Preterite, u"busqué", RuleKind::SoundSpelling, u"綴り字の変化 c→qu（e の前で [k] の音を保つ）"},
    {u"pagar", layout::PresentSubjunctive, u"pague", RuleKind::SoundSpelling, u"綴り字の変化 g→gu（e の前で [g] の音を保つ）"},
    {u"averiguar", layout::Preterite, u"averigüé", RuleKind::SoundSpelling, u"綴り字の変化 gu→gü（e の前で u を発音する）"},
    {u"coger", layout::Present, u"cojo", RuleKind::SoundSpelling, u"綴り字の変化 g→j（a・o の前で [x] の音を保つ）"},
    {u"vencer", layout::Present, u"venzo", RuleKind::SoundSpelling, u"綴り字の変化 c→z（a・o の前で [θ/s] の音を保つ）"},
    {u"seguir", layout::Present, u"sigo", RuleKind::SoundSpelling,
     u"語幹母音 e→i（強勢のある音節）、綴り字の変化 gu→g（a・o の前で [g] の音を保つ）"},
    {u"empezar", layout::Preterite, u"empecé", RuleKind::SoundSpelling, u"綴り字の変化 z→c（e の前では c と書く）"},
    {u"leer", layout::Preterite + 2, u"leyó", RuleKind::SoundSpelling, u"綴り字の変化 i→y（母音にはさまれた強勢のない i）"},
    {u"leer", layout::Preterite + 1, u"leíste", RuleKind::WrittenAccent, u"強勢符号 í：隣の母音と別の音節（分立）であることを示す"},
    {u"tañer", layout::Preterite + 2, u"tañó", RuleKind::SoundSpelling, u"語尾の i が消える（ñ・ll の後）"},
    {u"lavarse", layout::Present, u"me lavo", RuleKind::PronounPlace, u"再帰代名詞 me を活用形の前に置く"},
    {u"lavarse", layout::Imperative + 1, u"lávate", RuleKind::WrittenAccent,
     u"再帰代名詞 te を肯定命令の後ろに付けて一語に書く、代名詞が付いて語が長くなり、強勢の位置に強勢符号を付ける（lávate）"},
    {u"lavarse", layout::Imperative + 4, u"lavaos", RuleKind::PronounPlace,
     u"再帰代名詞 os を肯定命令の後ろに付けて一語に書く（-d が落ちる：lavad + os → lavaos）"},
    {u"irse", layout::Imperative + 3, u"vámonos", RuleKind::PronounPlace,
     u"命令法 nosotros の不規則形 vamos、再帰代名詞 nos を肯定命令の後ろに付けて一語に書く（-s が落ちる：vamos + nos → "
     u"vámonos）、代名詞が付いて語が長くなり、強勢の位置に強勢符号を付ける（vámonos）"},
    {u"erguir", layout::Present, u"yergo", RuleKind::ChangedStem,
     u"語幹母音 e→ie（強勢のある音節。語頭では ye と書く）、綴り字の変化 gu→g（a・o の前で [g] の音を保つ）"},
    {u"oler", layout::Present + 2, u"huele", RuleKind::ChangedStem, u"語幹母音 o→ue（強勢のある音節。語頭では hue と書く）"},
    {u"avergonzar", layout::Present, u"avergüenzo", RuleKind::ChangedStem,
     u"語幹母音 o→ue（強勢のある音節。g の後では güe と書く）"},
    {u"fiar", layout::Preterite, u"fie", RuleKind::WrittenAccent,
     u"1 音節の語なので強勢符号なし（2010 年の正書法）。従来の fié も認められる"},
    {u"huir", layout::Preterite, u"hui", RuleKind::WrittenAccent,
     u"1 音節の語なので強勢符号なし（2010 年の正書法）。従来の huí も認められる"},
    {u"haber", layout::Imperative, u"", RuleKind::Missing, u"命令法に yo の形はない"},
    {u"soler", layout::Future, u"", RuleKind::Missing, u"欠如動詞：soler にはこの時制の形がない"},
    {u"desahuciar", layout::Present, u"desahucio", RuleKind::WrittenAccent,
     u"h をはさんだ母音が二重母音になるので強勢符号なし（分立ではない）"},
    {u"haber", layout::Present + 2, u"ha", RuleKind::Impersonal,
     u"不規則形 ha、「…がある」の無人称の用法では hay（Hay un libro.）"},
    {u"hablar", DrillOnly + 0, u"he hablado", RuleKind::Compound, u"haber の直説法現在 he ＋ 過去分詞 hablado"},
    {u"decir", DrillOnly + 2 * 6 + 2, u"hubo dicho", RuleKind::Compound,
     u"haber の直説法過去 hubo ＋ 過去分詞 dicho、不規則な過去分詞 dicho"},
    {u"lavarse", DrillOnly + 0, u"me he lavado", RuleKind::PronounPlace,
     u"再帰代名詞 me を haber の前に置く、haber の直説法現在 he ＋ 過去分詞 lavado"},
    {u"hablar", DrillOnly + 7 * 6, u"hablase", RuleKind::Ending, u"規則形"},
    {u"tener", DrillOnly + 7 * 6, u"tuviese", RuleKind::IrregularStem, u"不規則な語幹（点過去 tuvieron から）"},
};

class StepTest : public testing::TestWithParam<Step> {};

TEST_P(StepTest, NamesTheRuleThatMadeTheForm)
{
    // A reference into the test's parameter, which GoogleTest keeps for as long as the test runs.
    const Step& c = GetParam();
    // Kept in a local because form below refers to an element inside it; the Conjugator itself is
    // a temporary and is gone after this line.
    conjugation::Explanation e = conjugation::Conjugator().explain(c.verb);
    // Stops the test here, since for a verb that was not conjugated the checks below would only
    // add failures that hide the real one.
    ASSERT_TRUE(e.conjugated);
    // One number serves two arrays: from 100 on it is an index into drillOnly, below that into
    // fields. So 114 reads drillOnly[14]. This works only while the card has no more than 100
    // fields; with more, DrillOnly must be raised.
    const conjugation::FormExplanation& form =
        c.field >= DrillOnly ? e.drillOnly[std::size_t(c.field - DrillOnly)] : e.fields[std::size_t(c.field)];
    EXPECT_EQ(utf8(form.form), utf8(c.form));
    // Looks for the kind anywhere among the steps, because a form can have several and the telling
    // one need not come first. For lávate the wanted step is the written accent, although the
    // pronoun's place is told before it.
    EXPECT_TRUE(std::any_of(form.steps.begin(), form.steps.end(), [&](const auto& s) { return s.kind == c.kind; }))
        << utf8(c.form) << " lacks a step of kind " << int(c.kind);
    // Catches what the search above lets through: a step too many, one missing, or steps in
    // another order change this line. For a plain ending it is just "規則形", even though a step of
    // kind Ending is there.
    EXPECT_EQ(utf8(conjugation::reasonOf(form)), utf8(c.reason));
}

// The verb alone would not do as a name, since many verbs stand in several rows: hablar is there
// for its present, its perfect and its -se form.
INSTANTIATE_TEST_SUITE_P(Forms, StepTest, testing::ValuesIn(Steps), [](const auto& info) {
    // The field's number tells the rows of one verb apart, as in a name ending in _100 or _142 for
    // hablar. Two rows with the same verb and field would clash, so a second rule for one form
    // belongs in the reason of the row already there.
    return conjugation_test::testName(info.param.verb) + "_" + std::to_string(info.param.field);
});

// The explanation tells the forms the engine gives, never others, and
// gives every one of them a step.
TEST(ExplanationTest, ExplainsTheEnginesOwnFormsEach)
{
    const conjugation::Conjugator engine;
    // A mixture of regular, reflexive, irregular, derived and spelling-changing verbs. No expected
    // forms are written down for them: the test only sets the explanation against the engine's own
    // answer, so another verb can be added by its name alone.
    for (const char16_t* verb : {u"hablar", u"reírse", u"irse", u"conducir", u"satisfacer", u"prohibir", u"haber",
                                 u"averiguar", u"construir", u"predecir", u"erguir"}) {
        // The explanation and the conjugation are asked for separately, so the comparison shows
        // whether the two ways through the engine agree on the form.
        conjugation::Explanation e = engine.explain(verb);
        conjugation::Conjugation c = engine.conjugate(verb);
        // Built from the conjugation just made, so the drill forms rest on the same participle and
        // stems as the fields compared below.
        auto drill = engine.drillOnlyForms(c);
        EXPECT_EQ(utf8(e.model), utf8(c.model));
        for (int i = 0; i < layout::FieldCount; ++i) {
            EXPECT_EQ(utf8(e.fields[std::size_t(i)].form), utf8(c.field(i))) << utf8(verb) << " " << i;
            // The forms must agree in every field, but a step is asked for only where a rule makes
            // the field. The others, such as the infinitive, have nothing to derive.
            if (layout::isRuleField(i)) {
                EXPECT_FALSE(e.fields[std::size_t(i)].steps.empty()) << utf8(verb) << " " << i;
            }
        }
        // The drill's forms have no such exception: each of them must match and carry at least one
        // step, whatever the verb.
        for (std::size_t i = 0; i < drill.size(); ++i) {
            EXPECT_EQ(utf8(e.drillOnly[i].form), utf8(drill[i])) << utf8(verb) << " drill " << i;
            EXPECT_FALSE(e.drillOnly[i].steps.empty()) << utf8(verb) << " drill " << i;
        }
    }
    // A word that is no infinitive must be reported through conjugated, the flag that StepTest
    // checks before it reads any form.
    EXPECT_FALSE(engine.explain(u"xyz").conjugated);
}

} // namespace
