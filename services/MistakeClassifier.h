#pragma once

#include <array>
#include <string>
#include <string_view>

#include "study/Item.h"
#include "study/Mistake.h"
#include "vocabulary/RecordLayout.h"

namespace services {

// What went wrong in an answer that study::judgeAnswer found wrong, or
// right but for an accent; Mistake::None for a right one. `form` is the
// right answer; `record` the table's 53 fields of the item's verb, trimmed
// (the infinitive first). Answers are compared as judgeAnswer compares
// them: capitals and blanks do not count.
//
// Several classes may fit one answer; the first of these is given:
//  1. AccentOnly: right but for an accent.
//  2. Person: another person's form of the same tense, as written.
//  3. Tense: a form of another tense, of any person, as written: the
//     card's tenses as the record holds them, the drill-only tenses as the
//     engine makes them.
//  4. Spelling: a spelling change missed, the infinitive's letter kept
//     where the ending's vowel asks for another: buscé for busqué, pagé
//     for pagué, empezé for empecé, cogo for cojo, siguo for sigo, leió
//     for leyó, tañió for tañó.
//  5. Stem: a change of the stem missed, or made where it does not belong:
//     the form the regular endings give the verb's own stem (penso for
//     pienso, teno for tengo, he escribido for he escrito), or the verb's
//     own change of stem brought into a form that has none (piensamos
//     for pensamos).
//  6. Person, then Tense, accents aside: comio for comí is comió's
//     person; penso for pienso is taken as the stem missed (5), not as
//     pensó without its accent.
//  7. Ending: the form's stem with another ending (hablimos, tuvió).
//  8. Other.
// The tense of a drill-only item (8..15) is judged against the engine's
// forms for that tense.
study::Mistake classifyMistake(const study::Item& item, std::u16string_view typed, std::u16string_view form,
                               const std::array<std::u16string, vocabulary::FieldCount>& record);

} // namespace services
