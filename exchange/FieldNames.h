#pragma once

#include <string_view>

namespace exchange {

// The names of the 53 fields as the card gives them to screen readers
// ("不定法", "直説法現在 1" ...), shared by the CSV heading, the import's
// problem texts and the Anki notes. The texts are the card's own; a change
// there belongs here too.
constexpr int TenseCount = 8;
constexpr int PersonCount = 6;

std::u16string_view fieldName(int index);

// The tense titles of the card, in its order (the field of form k of
// tense t is 5 + 6 * t + k).
std::u16string_view tenseName(int tense);

// The persons of the six forms of a tense.
std::u16string_view personName(int person);

// The index of the imperative, whose first form (yo) is always empty.
constexpr int ImperativeTense = 7;

} // namespace exchange
