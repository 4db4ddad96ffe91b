// What went wrong in a drill's answer, from a table of typed answers: every
// class, for verbs of several models, the drill-only tenses too.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "services/MistakeClassifier.h"
#include "support/Utf8.h"
#include "conjugation/Conjugator.h"
#include "vocabulary/Names.h"

namespace {

using study::Mistake;
using support::utf8;
namespace tense = vocabulary::tense;

constexpr int Perfect = vocabulary::TenseCount;          // he hablado
constexpr int Pluperfect = vocabulary::TenseCount + 1;   // había hablado
constexpr int SeSubjunctive = vocabulary::TenseCount + 7; // hablase

struct Case {
    const char16_t* verb;
    int tense;
    int person;
    const char16_t* typed;
    Mistake mistake;
};

const Case Cases[] = {
    // Right but for an accent, before anything else: hablo is also the present's yo.
    {u"hablar", tense::Preterite, 2, u"hablo", Mistake::AccentOnly},
    {u"tener", tense::Future, 0, u"tendre", Mistake::AccentOnly},
    {u"estar", tense::Present, 2, u"ESTA", Mistake::AccentOnly},
    {u"comer", tense::Imperfect, 0, u"comia", Mistake::AccentOnly},
    {u"hablar", Perfect, 4, u"habeis hablado", Mistake::AccentOnly},

    // Another person of the same tense.
    {u"hablar", tense::Present, 0, u"hablas", Mistake::Person},
    {u"tener", tense::Preterite, 2, u"tuve", Mistake::Person},
    {u"ser", tense::Present, 3, u" son ", Mistake::Person},
    {u"pensar", tense::PresentSubjunctive, 1, u"piense", Mistake::Person},
    {u"lavarse", tense::Present, 0, u"te lavas", Mistake::Person},
    {u"hablar", Perfect, 0, u"ha hablado", Mistake::Person},
    {u"comer", tense::Preterite, 0, u"comio", Mistake::Person}, // comió, accents aside

    // Another tense, the drill-only ones included.
    {u"hablar", tense::Present, 2, u"hablaba", Mistake::Tense},
    {u"tener", tense::Present, 0, u"tenga", Mistake::Tense},
    {u"ir", tense::Preterite, 0, u"iba", Mistake::Tense},
    {u"comer", tense::ImperfectSubjunctive, 0, u"comiese", Mistake::Tense},
    {u"decir", Perfect, 0, u"había dicho", Mistake::Tense},
    {u"hablar", SeSubjunctive, 0, u"hablara", Mistake::Tense},
    {u"hablar", tense::Present, 1, u"habla", Mistake::Person}, // él's present before tú's imperative

    // A spelling change missed.
    {u"buscar", tense::Preterite, 0, u"buscé", Mistake::Spelling},
    {u"pagar", tense::Preterite, 0, u"pagé", Mistake::Spelling},
    {u"empezar", tense::Preterite, 0, u"empezé", Mistake::Spelling},
    {u"empezar", tense::PresentSubjunctive, 0, u"empieze", Mistake::Spelling},
    {u"coger", tense::Present, 0, u"cogo", Mistake::Spelling},
    {u"seguir", tense::Present, 0, u"siguo", Mistake::Spelling},
    {u"vencer", tense::Present, 0, u"venco", Mistake::Spelling},
    {u"leer", tense::Preterite, 2, u"leió", Mistake::Spelling},
    {u"buscar", SeSubjunctive, 0, u"busquase", Mistake::Other},

    // A stem change missed, or made where it does not belong.
    {u"pensar", tense::Present, 0, u"penso", Mistake::Stem},
    {u"pensar", tense::Present, 3, u"piensamos", Mistake::Stem},
    {u"contar", tense::Present, 2, u"conta", Mistake::Stem},
    {u"pedir", tense::Preterite, 2, u"pedió", Mistake::Stem},
    {u"dormir", tense::Preterite, 5, u"dormieron", Mistake::Stem},
    {u"jugar", tense::Present, 1, u"jugas", Mistake::Stem},
    {u"tener", tense::Present, 0, u"teno", Mistake::Stem},
    {u"conocer", tense::Present, 0, u"conozo", Mistake::Stem},
    {u"conocer", tense::Present, 0, u"conoco", Mistake::Other},
    {u"escribir", Perfect, 0, u"he escribido", Mistake::Stem},
    {u"acostarse", tense::Present, 3, u"nos acuestamos", Mistake::Stem},

    // The right stem with a wrong ending.
    {u"hablar", tense::Present, 3, u"hablimos", Mistake::Ending},
    {u"tener", tense::Preterite, 2, u"tuvió", Mistake::Ending},
    {u"comer", tense::Imperfect, 0, u"comíba", Mistake::Ending},
    {u"vivir", tense::Future, 1, u"vivirés", Mistake::Ending},
    {u"lavarse", tense::Present, 0, u"me lava", Mistake::Ending},
    {u"hablar", Perfect, 0, u"he hablida", Mistake::Ending},
    {u"hablar", SeSubjunctive, 0, u"hablasa", Mistake::Ending},

    // Anything else.
    {u"hablar", tense::Present, 0, u"comí", Mistake::Other},
    {u"tener", tense::Preterite, 0, u"xyz", Mistake::Other},
    {u"ser", tense::Present, 0, u"estoy", Mistake::Other},
    {u"pensar", tense::Present, 0, u"pienzo", Mistake::Other},
    {u"decir", Perfect, 0, u"hube hecho", Mistake::Other},
    {u"lavarse", tense::Present, 0, u"lavo", Mistake::Other},
};

// The record as the table would hold it: every field the rules give.
std::array<std::u16string, vocabulary::FieldCount> recordOf(std::u16string_view verb)
{
    const conjugation::Conjugation c = conjugation::Conjugator().conjugate(verb);
    std::array<std::u16string, vocabulary::FieldCount> record;
    for (int f = 0; f < vocabulary::FieldCount; ++f)
        record[std::size_t(f)] = c.field(f);
    record[0] = verb;
    return record;
}

std::u16string formOf(std::u16string_view verb, int tense, int person)
{
    if (tense < vocabulary::TenseCount)
        return recordOf(verb)[std::size_t(vocabulary::fieldOf(tense, person))];
    return conjugation::Conjugator().drillOnlyForms(verb)[std::size_t((tense - vocabulary::TenseCount) * 6 + person)];
}

const char* nameOf(Mistake m)
{
    switch (m) {
    case Mistake::None: return "None";
    case Mistake::AccentOnly: return "AccentOnly";
    case Mistake::Stem: return "Stem";
    case Mistake::Ending: return "Ending";
    case Mistake::Person: return "Person";
    case Mistake::Tense: return "Tense";
    case Mistake::Spelling: return "Spelling";
    case Mistake::Other: return "Other";
    }
    return "?";
}

class ClassifyMistakeTest : public testing::TestWithParam<Case> {};

TEST_P(ClassifyMistakeTest, NamesWhatWentWrong)
{
    const Case& c = GetParam();
    const std::u16string form = formOf(c.verb, c.tense, c.person);
    ASSERT_FALSE(form.empty()) << utf8(c.verb);
    const study::Item item{1, c.tense, c.person};
    EXPECT_STREQ(nameOf(services::classifyMistake(item, c.typed, form, recordOf(c.verb))), nameOf(c.mistake))
        << utf8(c.verb) << " " << utf8(vocabulary::tenseName(c.tense)) << " " << c.person + 1 << ": typed "
        << utf8(c.typed) << " for " << utf8(form);
}

INSTANTIATE_TEST_SUITE_P(Answers, ClassifyMistakeTest, testing::ValuesIn(Cases));

TEST(ClassifyMistakeTest, EveryClassHasThreeCasesAtLeast)
{
    std::array<int, study::MistakeCount> counts{};
    for (const Case& c : Cases)
        ++counts[std::size_t(c.mistake)];
    for (int m = 1; m < study::MistakeCount; ++m)
        EXPECT_GE(counts[std::size_t(m)], 3) << nameOf(Mistake(m));
}

TEST(ClassifyMistakeTest, ARightAnswerIsNoMistake)
{
    const auto record = recordOf(u"tener");
    EXPECT_EQ(services::classifyMistake(study::Item{1, tense::Present, 0}, u" Tengo", u"tengo", record), Mistake::None);
}

TEST(ClassifyMistakeTest, TheTablesFormsDecidePersonAndTense)
{
    // A table whose card differs from the rules: its own forms are the ones a learner confuses.
    auto record = recordOf(u"hablar");
    record[std::size_t(vocabulary::fieldOf(tense::Present, 1))] = u"hablás";
    EXPECT_EQ(services::classifyMistake(study::Item{1, tense::Present, 0}, u"hablás", u"hablo", record), Mistake::Person);
    EXPECT_EQ(services::classifyMistake(study::Item{1, tense::Imperfect, 1}, u"hablás", u"hablabas", record),
              Mistake::Tense);
}

TEST(ClassifyMistakeTest, WhatIsNoVerbIsClassedByTheTableAlone)
{
    std::array<std::u16string, vocabulary::FieldCount> record;
    record[0] = u"xyz";
    record[std::size_t(vocabulary::fieldOf(tense::Present, 0))] = u"uno";
    record[std::size_t(vocabulary::fieldOf(tense::Present, 1))] = u"dos";
    EXPECT_EQ(services::classifyMistake(study::Item{1, tense::Present, 0}, u"dos", u"uno", record), Mistake::Person);
    EXPECT_EQ(services::classifyMistake(study::Item{1, tense::Present, 0}, u"tres", u"uno", record), Mistake::Other);
    EXPECT_EQ(services::classifyMistake(study::Item{1, Perfect, 0}, u"tres", u"", record), Mistake::Other);
}

} // namespace
