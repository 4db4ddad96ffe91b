#pragma once

// Where each form sits among the card's 53 fields. Each tense holds six
// forms: yo, tú, él/ella/usted, nosotros, vosotros, ellos/ustedes; the
// imperative's first is empty.
namespace conjugation::layout {

constexpr int FieldCount = 53;
constexpr int Infinitive = 0;
constexpr int PastParticiple = 1;
constexpr int PresentParticiple = 2;
constexpr int Extra1 = 3;
constexpr int Extra2 = 4;
constexpr int Present = 5;
constexpr int Imperfect = 11;
constexpr int Future = 17;
constexpr int PresentSubjunctive = 23;
constexpr int ImperfectSubjunctive = 29; // the -ra form
constexpr int Conditional = 35;
constexpr int Preterite = 41;
constexpr int Imperative = 47;

// The fields the rules give: the participles and every form but the
// imperative's first person.
constexpr bool isRuleField(int index)
{
    return index == PastParticiple || index == PresentParticiple || (index >= Present && index < FieldCount && index != Imperative);
}

} // namespace conjugation::layout
