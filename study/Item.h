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
struct Item {
    static constexpr int Tenses = vocabulary::TenseCount;
    static constexpr int Persons = vocabulary::PersonCount;
    static constexpr int FormsPerVerb = vocabulary::FormCount;
    static constexpr int Imperative = vocabulary::tense::Imperative;
    static constexpr int Vosotros = vocabulary::person::Vosotros;
    static constexpr int MaxRecord = vocabulary::MaxRecords;

    int record = 0;
    int tense = 0;
    int person = 0;

    // The form's place among the record's 48 (VerbRecord::Forms(k)).
    constexpr int form() const { return tense * Persons + person; }
    // The record's field that holds it.
    constexpr int field() const { return vocabulary::fieldOf(tense, person); }

    // Whether such an item can exist at all.
    constexpr bool valid() const
    {
        return record >= 1 && record <= MaxRecord && vocabulary::hasForm(tense, person);
    }

    // One integer per item, ordered by record then form: the key in the
    // study database.
    constexpr std::int64_t code() const { return std::int64_t(record) * FormsPerVerb + form(); }
    static constexpr Item fromCode(std::int64_t code)
    {
        const int form = static_cast<int>(code % FormsPerVerb);
        return Item{static_cast<int>(code / FormsPerVerb), form / Persons, form % Persons};
    }
    static constexpr Item ofForm(int record, int form) { return Item{record, form / Persons, form % Persons}; }

    constexpr bool operator==(const Item&) const = default;
};

} // namespace study
