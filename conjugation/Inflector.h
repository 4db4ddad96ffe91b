#pragma once

#include <string_view>

#include "Forms.h"
#include "VerbModel.h"

namespace conjugation {

// Conjugates one verb by one model: regular endings on the stems the model
// gives, the spelling that keeps each consonant's sound (saqué, venzo,
// sigo, averigüé), the y and the accents of vowels that meet (leyó, leíste,
// huyendo, tiñó) and the written accent of the current rules.
class Inflector {
public:
    // `verb`: the model's head, or for a model without one the verb itself;
    // lower case, ending in -ar, -er, -ir or -ír. Fills fields 1, 2 and
    // 5..52 of `out` (47, the imperative's first person, stays empty).
    static void inflect(const VerbModel& model, std::u16string_view verb, Forms& out);
};

} // namespace conjugation
