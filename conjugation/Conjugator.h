#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "CardCheck.h"
#include "Conjugation.h"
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
};

} // namespace conjugation
