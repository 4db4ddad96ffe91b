#pragma once

// Where each thing sits in a record, for the file, the card, the drill and
// the exports alike: 53 fields of 20 UTF-16 units. Fields 0 to 4 are the
// infinitive, the two participles and two free fields; then come the eight
// tenses of six persons each, in the card's order. The imperative has no
// first person (yo): that field stays empty.
namespace vocabulary {

constexpr int FieldCount = 53;
constexpr int FieldWidth = 20;
constexpr int TenseCount = 8;
constexpr int PersonCount = 6;
constexpr int FormCount = TenseCount * PersonCount;

// Records are numbered from 1; the file holds this many at the most.
constexpr int MaxRecords = 32767;

// The tenses in the card's order, and the persons in each tense's.
namespace tense {
enum : int { Present, Imperfect, Future, PresentSubjunctive, ImperfectSubjunctive /* -ra */, Conditional, Preterite, Imperative };
} // namespace tense
namespace person {
enum : int { Yo, Tu, El, Nosotros, Vosotros, Ellos };
} // namespace person

// Field indices: the five before the forms, and each tense's first form.
namespace field {
constexpr int Infinitive = 0;
constexpr int PastParticiple = 1;
constexpr int PresentParticiple = 2;
constexpr int Extra1 = 3;
constexpr int Extra2 = 4;
constexpr int FirstForm = 5;

constexpr int Present = FirstForm + tense::Present * PersonCount;
constexpr int Imperfect = FirstForm + tense::Imperfect * PersonCount;
constexpr int Future = FirstForm + tense::Future * PersonCount;
constexpr int PresentSubjunctive = FirstForm + tense::PresentSubjunctive * PersonCount;
constexpr int ImperfectSubjunctive = FirstForm + tense::ImperfectSubjunctive * PersonCount;
constexpr int Conditional = FirstForm + tense::Conditional * PersonCount;
constexpr int Preterite = FirstForm + tense::Preterite * PersonCount;
constexpr int Imperative = FirstForm + tense::Imperative * PersonCount;
} // namespace field

static_assert(field::FirstForm + FormCount == FieldCount);

// The field of a tense's form for a person.
constexpr int fieldOf(int tense, int person) { return field::FirstForm + tense * PersonCount + person; }

// Whether a field holds a conjugated form, and which.
constexpr bool isForm(int index) { return index >= field::FirstForm && index < FieldCount; }
constexpr int tenseOf(int formField) { return (formField - field::FirstForm) / PersonCount; }
constexpr int personOf(int formField) { return (formField - field::FirstForm) % PersonCount; }

// Every tense has all six persons but the imperative, which has no yo.
constexpr bool hasForm(int tense, int person)
{
    return tense >= 0 && tense < TenseCount && person >= 0 && person < PersonCount
        && !(tense == tense::Imperative && person == person::Yo);
}

} // namespace vocabulary
