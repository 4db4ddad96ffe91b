#pragma once

#include <string>
#include <string_view>

#include "Fsrs.h"

namespace study {

// How an answer compares with the table's form. The numbers are stored.
enum class Outcome { Right = 0, AccentOnly = 1, Wrong = 2 };

// Blanks around and between words do not count, nor capitals; an answer
// that differs only in accents (á é í ó ú ü ñ, either way round) is
// AccentOnly.
Outcome judgeAnswer(std::u16string_view typed, std::u16string_view expected);

// An answer as judgeAnswer reads it: small letters, blanks around it gone
// and each run of them inside made one space.
std::u16string normalisedAnswer(std::u16string_view text);

// The FSRS grade for an outcome: right Good, wrong Again; right but for an
// accent Hard when the learner's setting counts it as right, else Again.
Grade gradeOf(Outcome outcome, bool accentCountsAsRight);

} // namespace study
