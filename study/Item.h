#pragma once

#include <cstdint>

namespace study {

// One thing to drill: a verb's form in one tense and person.
//
// The verb is its record number in the table. Records are only ever added
// at the end, never moved or removed, so the number keeps naming the same
// verb; adding records changes nothing for the items already scheduled.
// Tenses and persons are in the card's order (tense 7 is the imperative,
// which has no person 0, "yo").
struct Item {
    static constexpr int Tenses = 8;
    static constexpr int Persons = 6;
    static constexpr int FormsPerVerb = Tenses * Persons;
    static constexpr int Imperative = 7;
    static constexpr int Vosotros = 4;
    static constexpr int MaxRecord = 32767;

    int record = 0;
    int tense = 0;
    int person = 0;

    // The form's place among the record's 48 (VerbRecord::Forms(k)).
    constexpr int form() const { return tense * Persons + person; }

    // Whether such an item can exist at all.
    constexpr bool valid() const
    {
        return record >= 1 && record <= MaxRecord && tense >= 0 && tense < Tenses && person >= 0
            && person < Persons && !(tense == Imperative && person == 0);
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
