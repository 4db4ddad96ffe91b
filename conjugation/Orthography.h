#pragma once

#include <string>
#include <string_view>

// Spanish syllables and written accents, as far as verb forms need them.
// Words are lower case; "ü" is kept wherever accents are taken off.
namespace conjugation::orthography {

bool isVowel(char16_t c);
// a, e, o, with or without their accent.
bool isStrong(char16_t c);
char16_t plain(char16_t c);
char16_t accented(char16_t c);
std::u16string withoutAccents(std::u16string_view word);

// Index of the letter that carries the stress of a written word: its
// accented vowel, or where the rules put an unwritten stress.
int stressedLetter(std::u16string_view word);

// `word` stressed on letter `stressed`, written as the academies have
// asked since 2010: any accent it had is replaced by the one the rules
// give (none on a monosyllable: "rio", "fie", "hui").
std::u16string writeStress(std::u16string_view word, int stressed);

// The spelling before 2010, when the current rules dropped an accent that
// a possible hiatus used to keep ("rió", "fié", "huí", "riáis"); empty
// when both spellings agree. (dio, vio, fue and fui lost theirs in 1959;
// they are written by the model table and never asked about here.)
std::u16string formerSpelling(std::u16string_view word, int stressed);

// Syllables of a written word, as the accent rules count them.
int syllableCount(std::u16string_view word);
// The same question for one syllable, answered in a single cheap pass.
bool isMonosyllable(std::u16string_view word);

} // namespace conjugation::orthography
