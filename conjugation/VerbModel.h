#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace conjugation {

// What happens to the stem's vowel where the stress falls on it.
enum class StemChange : std::uint8_t {
    None,
    EtoIE,      // pensar: pienso; at the start of the word "ye" (errar: yerro)
    OtoUE,      // contar: cuento; "güe" after g, "hue" at the start (oler: huelo)
    EtoI,       // pedir: pido
    UtoUE,      // jugar: juego
    ItoIE,      // adquirir: adquiero
    WeakStressed, // enviar: envío, continuar: continúo, reunir: reúno: the last i/u takes the stress
    InsertY,    // construir: construyo
};

// One way of conjugating, written for its head verb: a form or stem given
// here replaces the one the regular endings would make. Empty fields keep
// the regular form. Derived verbs take the head's forms behind their prefix.
struct VerbModel {
    // The verb the forms below are written for, without any prefix
    // ("tener", or "ducir" for conducir, reducir...); empty for a model
    // that only changes the stem, which then applies to the verb itself.
    std::u16string_view head;
    // Shown to the user for the head verb; derived verbs say "<head> 型".
    std::u16string_view name;
    // The head as the user knows it, when `head` is a bare root ("ducir").
    std::u16string_view shownHead = {};
    StemChange change = StemChange::None;
    // A second standard way the stem may change, accepted by a check
    // (repatrío and repatrio, yergo and irgo).
    std::optional<StemChange> alsoChange = {};
    // -ir verbs whose e/o closes to i/u before an unstressed ending with a
    // diphthong or "a": sintió, durmiendo, pidamos.
    bool raises = false;
    // -cer/-cir after a vowel: conozco, conozca.
    bool insertsZ = false;
    std::u16string_view firstPerson = {};  // present yo: "tengo"
    std::u16string_view subjunctiveStem = {}; // when not the yo form's: "sep" (saber)
    std::u16string_view present = {};      // six forms, blank-separated
    std::u16string_view subjunctive = {};
    std::u16string_view imperfect = {};
    std::u16string_view preterite = {};
    std::u16string_view strongStem = {};   // tuv-e, tuv-iste, tuv-o ...
    std::u16string_view futureStem = {};   // tendr-é
    std::u16string_view imperativeTu = {}; // ten
    std::u16string_view imperativeNosotros = {}; // vamos
    std::u16string_view participle = {};
    std::u16string_view gerund = {};
    // Other spellings a check accepts, "slot=form" blank-separated, slots
    // named pp, ger, pres1..6, impf, fut, subj, ra, cond, pret, imp1..6.
    std::u16string_view variants = {};
    // Tenses the verb does not have, blank-separated ("fut cond imp": soler):
    // their fields stay empty.
    std::u16string_view missing = {};
    // A vowel, h and i/u that make one syllable (desahucio), not the hiatus
    // the letters would otherwise be taken for (prohíbo).
    bool diphthongOverH = false;
    // The head of the family whose forms these are a variety of, when it is
    // not `shownHead` or `head` (satisfacer's are hacer's).
    std::u16string_view family = {};
};

} // namespace conjugation
