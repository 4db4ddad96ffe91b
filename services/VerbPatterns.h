#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Verbs grouped by the way they inflect, for a drill of one pattern: the
// engine's models say which verbs change their stem, which follow an
// irregular head, which change a letter to keep a sound, and which are
// regular throughout.
namespace services {

struct VerbPattern {
    // Stays the same from version to version: the settings keep it.
    std::string key;
    // For the choice list, in Japanese.
    std::u16string label;
};

// Every pattern, in the order a choice list shows them: the stem changes
// (e→ie, o→ue, e→i, u→ue, i→ie, then i→í, u→ú, c→zc and the y of
// construir), the spelling changes (c→qu, g→gu, z→c, gu→gü, c→z, g→j,
// gu→g, qu→c, i→y, the i absorbed after ñ/ll), the irregular participles,
// the irregular families ("tener 型" ..., a derived verb in its head's),
// "不規則動詞" (the heads that replace their present and their preterite:
// ser, ir, estar, haber, dar, ver) and last "規則動詞のみ" (verbs with none
// of the above). At most 64 patterns.
const std::vector<VerbPattern>& verbPatterns();

// The keys of the patterns an infinitive follows, in verbPatterns()'s
// order; several may apply (empezar: e→ie and z→c). A reflexive verb is
// taken as its base (lavarse as lavar); nothing for a text that is no
// infinitive.
std::vector<std::string> patternsOf(std::u16string_view infinitive);

// The same as bits: bit i for verbPatterns()[i]. For filtering many verbs.
std::uint64_t patternBits(std::u16string_view infinitive);
// The bits of the given keys; keys not known are left out.
std::uint64_t patternBits(const std::vector<std::string>& keys);

} // namespace services
