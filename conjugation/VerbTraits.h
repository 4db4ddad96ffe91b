#pragma once

#include <optional>
#include <string_view>

#include "VerbModel.h"

namespace conjugation {

// What a verb's conjugation changes, read from its model and its letters
// without conjugating it: enough to group verbs by the way they inflect.
struct VerbTraits {
    // An infinitive the engine conjugates (-ar, -er, -ir, with or without -se).
    bool verb = false;
    // The stem's change where the stress falls on it, and the other
    // standard one beside it (erguir: yergo, irgo).
    StemChange change = StemChange::None;
    std::optional<StemChange> alsoChange;
    // For StemChange::WeakStressed: the vowel that takes the stress, i or u
    // (envío, continúo, reúno).
    char16_t stressedVowel = 0;
    // -cer/-cir after a vowel: conozco, conozca.
    bool insertsZ = false;
    // The head whose forms the verb follows beyond any stem change: "tener"
    // for tener and mantener, "hacer" for satisfacer, "conducir" for
    // traducir. Empty for a verb without such a family, and for the verbs
    // standing alone that replace their present and preterite (ser).
    std::u16string_view family;
    // The verb is the head of a model that replaces its present and its
    // preterite: ser, ir, estar, haber, dar, ver.
    bool replacesPresentAndPreterite = false;
    // The past participle is not the stem + -ado/-ido (escrito, vuelto, hecho).
    bool irregularParticiple = false;
    // The consonant or vowel the endings make the stem change to keep its
    // sound: "c→qu" (busqué), "g→gu", "z→c", "gu→gü", "c→z" (venzo), "g→j"
    // (cojo), "gu→g" (sigo), "qu→c" (delinco), "i→y" (leyó); empty for none.
    // A family's own forms are not counted here.
    std::u16string_view spelling;
    // An unstressed i of the endings is absorbed after ñ or ll: tañó, bulló.
    bool absorbsI = false;
};

} // namespace conjugation
