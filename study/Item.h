#pragma once

#include <cstdint>

#include "vocabulary/RecordLayout.h"

namespace study {

// One thing to drill: a verb's form in one tense and person.
//
// The verb is its record number in the table. Records are only ever added
// at the end, never moved or removed, so the number keeps naming the same
// verb; adding records changes nothing for the items already scheduled.
// Tenses and persons are numbered as vocabulary/RecordLayout.h numbers
// them (the imperative has no "yo").
//
// Tenses 8 to 15 are the drill's own: made from the verb by the rules,
// never stored in the table (see DrillOnly). They have all six persons.
struct Item {
    static constexpr int Tenses = vocabulary::TenseCount; // those the table stores
    static constexpr int Persons = vocabulary::PersonCount;
    static constexpr int FormsPerVerb = vocabulary::FormCount;
    static constexpr int Imperative = vocabulary::tense::Imperative;
    static constexpr int Vosotros = vocabulary::person::Vosotros;
    static constexpr int MaxRecord = vocabulary::MaxRecords;

    // The drill-only tenses, numbered from FirstDrillOnly.
    enum DrillOnly : int {
        Perfect = Tenses,         // he hablado
        Pluperfect,               // había hablado
        PreteriteAnterior,        // hube hablado
        FuturePerfect,            // habré hablado
        ConditionalPerfect,       // habría hablado
        PerfectSubjunctive,       // haya hablado
        PluperfectSubjunctive,    // hubiera hablado
        ImperfectSubjunctiveSe,   // hablase
    };
    static constexpr int FirstDrillOnly = Perfect;
    static constexpr int DrillOnlyTenses = 8;
    static constexpr int AllTenses = Tenses + DrillOnlyTenses;
    // A record's drill-only forms are kept by the study database as if they
    // were the forms of this record number plus the record's: a row of 48
    // of their own, far beyond any record of the table.
    static constexpr int DrillOnlyRow = 65536;

    int record = 0;
    int tense = 0;
    int person = 0;

    // Whether the table stores the form (tenses 0..7).
    constexpr bool stored() const { return tense < Tenses; }

    // The form's place among the verb's 96: the table's 48
    // (VerbRecord::Forms(k)), then the drill-only ones.
    constexpr int form() const { return tense * Persons + person; }
    // The record's field that holds it; stored items only.
    constexpr int field() const { return vocabulary::fieldOf(tense, person); }

    // The row of 48 that the study database keeps the item in, and its
    // place there (the bit in ScheduledForms::forms).
    constexpr int row() const { return stored() ? record : record + DrillOnlyRow; }
    constexpr int slot() const { return stored() ? form() : form() - FormsPerVerb; }

    // Whether such an item can exist at all.
    constexpr bool valid() const
    {
        if (record < 1 || record > MaxRecord)
            return false;
        if (tense >= Tenses)
            return tense < AllTenses && person >= 0 && person < Persons;
        return vocabulary::hasForm(tense, person);
    }

    // One integer per item, ordered by row then slot: the key in the study
    // database. Stored items come first (record * 48 + form), in record
    // order; then the drill-only ones, also in record order.
    constexpr std::int64_t code() const { return std::int64_t(row()) * FormsPerVerb + slot(); }
    static constexpr Item fromCode(std::int64_t code)
    {
        int row = static_cast<int>(code / FormsPerVerb);
        int slot = static_cast<int>(code % FormsPerVerb);
        if (row >= DrillOnlyRow) {
            row -= DrillOnlyRow;
            slot += FormsPerVerb;
        }
        return ofForm(row, slot);
    }
    static constexpr Item ofForm(int record, int form) { return Item{record, form / Persons, form % Persons}; }

    constexpr bool operator==(const Item&) const = default;
};

static_assert(Item::DrillOnlyRow > Item::MaxRecord);
static_assert(Item::fromCode(Item{7, Item::PluperfectSubjunctive, 4}.code()) == Item{7, Item::PluperfectSubjunctive, 4});
static_assert(Item{7, Item::Perfect, 0}.code() == (7 + 65536) * 48);

} // namespace study
