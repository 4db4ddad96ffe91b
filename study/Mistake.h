#pragma once

namespace study {

// What went wrong in an answer judged wrong or right but for an accent.
// The numbers are stored.
enum class Mistake {
    None = 0,       // the answer was right
    AccentOnly = 1, // right but for an accent
    Stem = 2,       // a stem change missed, or made where it does not belong
    Ending = 3,     // the right stem with a wrong ending
    Person = 4,     // the form of another person of the same tense
    Tense = 5,      // the form of another tense
    Spelling = 6,   // a spelling change missed (c→qu, g→gu, z→c ...)
    Other = 7,
};

inline constexpr int MistakeCount = 8;

} // namespace study
