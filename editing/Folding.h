#pragma once

#include <string>
#include <string_view>

namespace editing {

// What a search compares of a letter: its lower case, and, when accents
// are not told apart, the letter without its accent (á → a, ü → u, ñ → n).
// Case is never told apart: the learner types "tener" for "Tener" as much
// as "esta" for "está". Covered are the letters the data file can hold in
// both cases (Latin with its accented forms, Greek, Cyrillic, the
// full-width Latin letters and the Roman numerals); every other unit is
// itself, and each unit folds to exactly one unit, so a folded text keeps
// its length and a match in it is a match in the text.
char16_t foldForSearch(char16_t unit, bool ignoreAccents);
std::u16string foldForSearch(std::u16string_view text, bool ignoreAccents);

} // namespace editing
