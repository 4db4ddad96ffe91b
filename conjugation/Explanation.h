#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vocabulary/RecordLayout.h"

namespace conjugation {

// The kind of rule one step of a form follows.
enum class RuleKind : std::uint8_t {
    RegularStem,     // habl-o
    ChangedStem,     // e→ie, o→ue, e→i, u→ue, i→ie, a stressed i/u, y inserted, zc
    IrregularStem,   // tuv-e, tendr-é, dicho, soy
    RootForms,       // a derived verb's root: -ducir → -duj-, man-tuv-e
    Ending,          // -o, -aste, the strong preterite's -e
    SoundSpelling,   // c→qu, g→gu, z→c, gu→gü, g→j, c→z, gu→g, qu→c, i→y
    WrittenAccent,   // prohíbo, rio (rió), báñate
    PronounPlace,    // me lavo, lávate
    Compound,        // he hablado
    Missing,         // a form the verb does not have (the imperative's yo)
    Impersonal,      // the form used without a subject: haber's "hay"
};

// One step that made a form, with its sentence for the learner.
struct RuleStep {
    RuleKind kind;
    std::u16string text;
    // An ending as the verb's class gives it: left out of the form's reason.
    bool regularEnding = false;
};

struct FormExplanation {
    std::u16string form;
    std::vector<RuleStep> steps;
};

// Every form of one verb with its steps: the card's fields (the infinitive
// and the free fields without steps) and the drill's other tenses in
// Conjugator::drillOnlyForms' order.
struct Explanation {
    static constexpr int DrillOnlyFormCount = 8 * vocabulary::PersonCount;
    bool conjugated = false;
    std::u16string model;
    std::array<FormExplanation, vocabulary::FieldCount> fields;
    std::array<FormExplanation, DrillOnlyFormCount> drillOnly;
};

// One line for the learner: the steps joined, the regular ending left out;
// "規則形" when nothing but the regular stem and ending made the form.
std::u16string reasonOf(const FormExplanation& form);

} // namespace conjugation
