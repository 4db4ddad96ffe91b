#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "CardCheck.h"
#include "Conjugation.h"
#include "Explanation.h"
#include "VerbTraits.h"

namespace conjugation {

// Spanish conjugation by rule, for the card: the 53 fields from an
// infinitive, and a card's forms checked against them. Holds nothing of
// its own; the model table is built once, on first use.
class Conjugator {
public:
    // `infinitive` as the card holds it; surrounding blanks are ignored,
    // capitals are taken as small letters.
    Conjugation conjugate(std::u16string_view infinitive) const;

    // The forms the regular endings give the verb's own stem, whatever its
    // model says (pensar: penso; tener: teno, tení), with the spelling that
    // keeps the stem's sound (busqué): what a learner writes who misses the
    // verb's irregularity. The model named is the regular one.
    Conjugation conjugateRegularly(std::u16string_view infinitive) const;

    // The drill's tenses the card does not hold, six persons each, in this
    // order: the perfect (he hablado), the pluperfect (había hablado), the
    // preterite anterior (hube hablado), the future perfect (habré
    // hablado), the conditional perfect (habría hablado), the perfect
    // subjunctive (haya hablado), the pluperfect subjunctive (hubiera
    // hablado) and the imperfect subjunctive in -se (hablase). Compound
    // tenses are haber's forms and the past participle; the -se forms come
    // from the -ra ones. A reflexive verb's pronoun goes first (me he
    // lavado). All blank for what is not a verb.
    static constexpr int DrillOnlyTenseCount = 8;
    static constexpr int DrillOnlyFormCount = DrillOnlyTenseCount * vocabulary::PersonCount;
    std::array<std::u16string, DrillOnlyFormCount> drillOnlyForms(std::u16string_view infinitive) const;
    // The same from a verb already conjugated (by either function above).
    std::array<std::u16string, DrillOnlyFormCount> drillOnlyForms(const Conjugation& verb) const;

    // Every form of the verb with the steps that made it: the stem, the
    // ending, the spelling that keeps a sound, the written accent, the
    // reflexive pronoun's place, haber for the compound tenses. The forms
    // are conjugate()'s and drillOnlyForms()' own.
    Explanation explain(std::u16string_view infinitive) const;

    // `stored`: the card's 53 texts (blanks around them ignored, a run of
    // blanks inside taken as one). The infinitive is field 0.
    CardCheck check(const std::array<std::u16string_view, vocabulary::FieldCount>& stored) const;
    CardCheck check(const std::array<std::u16string, vocabulary::FieldCount>& stored) const;

    // What the verb's model changes, from the model table alone: cheap
    // enough for every verb of a table at once. A reflexive verb is taken
    // as its base; anything not an infinitive gives `verb` false.
    VerbTraits traits(std::u16string_view infinitive) const;
    // The heads VerbTraits::family names, each once, in the table's order.
    static const std::vector<std::u16string_view>& families();

private:
    Conjugation conjugate(std::u16string_view infinitive, bool regularly) const;
};

} // namespace conjugation
