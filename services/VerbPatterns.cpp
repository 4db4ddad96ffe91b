/*
 * Turns an infinitive into the drill patterns it follows, by translating the conjugation engine's
 * traits into a 64-bit mask with one bit for each entry of a pattern table built on first use. A
 * bit number is simply an index into that table, so the enum, the order of the add calls and the
 * engine's list of families have to agree. One patternBits makes the mask from a verb, the other
 * makes it from keys, and patternsOf turns a verb's mask back into keys.
 */
#include "VerbPatterns.h"

#include <stdexcept>

#include "conjugation/Conjugator.h"
#include "exchange/Utf8.h"

namespace services {
namespace {

using conjugation::StemChange;
using conjugation::VerbTraits;

// The patterns that do not depend on the model table's families, by index.
enum Fixed : int {
    // The values follow the first add calls in table() one for one: AccentU is 6, and
    // "stem:u-accent" is the seventh entry. A pattern inserted in one place only would shift the
    // meaning of every later bit.
    EtoIE, OtoUE, EtoI, UtoUE, ItoIE, AccentI, AccentU, Zc, InsertY,
    CtoQU, GtoGU, ZtoC, GUtoGUE, CtoZ, GtoJ, GUtoG, QUtoC, ItoY, AbsorbedI,
    Participle,
    FixedCount
};

struct Spelling {
    std::u16string_view change; // as conjugation names it
    Fixed pattern;
};
constexpr Spelling Spellings[] = {
    {u"c→qu", CtoQU}, {u"g→gu", GtoGU}, {u"z→c", ZtoC}, {u"gu→gü", GUtoGUE}, {u"c→z", CtoZ},
    {u"g→j", GtoJ}, {u"gu→g", GUtoG}, {u"qu→c", QUtoC}, {u"i→y", ItoY},
};

struct Table {
    std::vector<VerbPattern> patterns;
    int firstFamily = 0;
    int irregular = 0;
    int regular = 0;
};

const Table& table()
{
    // Built by the first caller and shared from then on. If the lambda throws, the static stays
    // uninitialized and the next call tries again.
    static const Table t = [] {
        Table t;
        auto add = [&](std::string key, std::u16string label) { t.patterns.push_back({std::move(key), std::move(label)}); };
        add("stem:e-ie", u"語幹母音変化 e→ie");
        add("stem:o-ue", u"語幹母音変化 o→ue");
        add("stem:e-i", u"語幹母音変化 e→i");
        add("stem:u-ue", u"語幹母音変化 u→ue");
        add("stem:i-ie", u"語幹母音変化 i→ie");
        add("stem:i-accent", u"語幹母音変化 i→í (enviar 型)");
        add("stem:u-accent", u"語幹母音変化 u→ú (continuar 型)");
        add("stem:zc", u"c→zc (conocer 型)");
        add("stem:y", u"y の挿入 (construir 型)");
        add("spelling:c-qu", u"綴り字変化 c→qu (buscar: busqué)");
        add("spelling:g-gu", u"綴り字変化 g→gu (pagar: pagué)");
        add("spelling:z-c", u"綴り字変化 z→c (empezar: empecé)");
        add("spelling:gu-gue", u"綴り字変化 gu→gü (averiguar: averigüé)");
        add("spelling:c-z", u"綴り字変化 c→z (vencer: venzo)");
        add("spelling:g-j", u"綴り字変化 g→j (coger: cojo)");
        add("spelling:gu-g", u"綴り字変化 gu→g (seguir: sigo)");
        add("spelling:qu-c", u"綴り字変化 qu→c (delinquir: delinco)");
        add("spelling:i-y", u"綴り字変化 i→y (leer: leyó)");
        add("spelling:i-absorbed", u"i の脱落 (tañer: tañó, gruñir: gruñó)");
        add("participle", u"過去分詞が不規則");
        // With the 20 fixed patterns above, the families begin at bit 20; a family's bit is this
        // number plus its index in families().
        t.firstFamily = int(t.patterns.size());
        for (std::u16string_view head : conjugation::Conjugator::families())
            add("family:" + exchange::toUtf8(head), std::u16string(head) + u" 型");
        t.irregular = int(t.patterns.size());
        add("irregular", u"不規則動詞");
        t.regular = int(t.patterns.size());
        add("regular", u"規則動詞のみ");
        // A shift by 64 or more is undefined for a 64-bit value. The 20 fixed patterns and the two
        // added last leave room for 42 families.
        if (t.patterns.size() > 64)
            throw std::logic_error("more verb patterns than bits");
        return t;
    }();
    return t;
}

std::uint64_t bit(int i) { return std::uint64_t(1) << i; }

// WeakStressed covers both i→í and u→ú, so the stressed vowel decides between them; anything but u
// counts as i.
std::uint64_t stemBit(StemChange change, char16_t stressed)
{
    switch (change) {
    case StemChange::None: return 0;
    case StemChange::EtoIE: return bit(EtoIE);
    case StemChange::OtoUE: return bit(OtoUE);
    case StemChange::EtoI: return bit(EtoI);
    case StemChange::UtoUE: return bit(UtoUE);
    case StemChange::ItoIE: return bit(ItoIE);
    case StemChange::WeakStressed: return stressed == u'u' ? bit(AccentU) : bit(AccentI);
    case StemChange::InsertY: return bit(InsertY);
    }
    return 0;
}

} // namespace

const std::vector<VerbPattern>& verbPatterns() { return table().patterns; }

std::uint64_t patternBits(std::u16string_view infinitive)
{
    const Table& t = table();
    const VerbTraits v = conjugation::Conjugator().traits(infinitive);
    if (!v.verb)
        return 0;
    std::uint64_t bits = stemBit(v.change, v.stressedVowel);
    // The other standard stem counts where it is a change of its own (erguir: irgo).
    if (v.alsoChange && v.change != StemChange::WeakStressed)
        bits |= stemBit(*v.alsoChange, v.stressedVowel);
    // A verb of an irregular family may insert the z as well, but then it is listed under its
    // family and not as a conocer verb.
    if (v.insertsZ && v.family.empty())
        bits |= bit(Zc);
    for (const Spelling& s : Spellings)
        if (v.spelling == s.change)
            bits |= bit(s.pattern);
    if (v.absorbsI)
        bits |= bit(AbsorbedI);
    if (v.irregularParticiple)
        bits |= bit(Participle);
    if (!v.family.empty()) {
        const auto& heads = conjugation::Conjugator::families();
        for (std::size_t i = 0; i < heads.size(); ++i)
            if (heads[i] == v.family)
                bits |= bit(t.firstFamily + int(i));
    }
    if (v.replacesPresentAndPreterite)
        bits |= bit(t.irregular);
    // The regular bit stands alone, set only when nothing else applied. Zero is thus left to mean
    // that the text is no verb.
    if (!bits)
        bits = bit(t.regular);
    return bits;
}

// Bits are joined with OR, so a repeated key changes nothing, and an empty list gives 0.
std::uint64_t patternBits(const std::vector<std::string>& keys)
{
    const auto& patterns = verbPatterns();
    std::uint64_t bits = 0;
    for (const std::string& key : keys)
        for (std::size_t i = 0; i < patterns.size(); ++i)
            if (patterns[i].key == key)
                bits |= bit(int(i));
    return bits;
}

std::vector<std::string> patternsOf(std::u16string_view infinitive)
{
    const std::uint64_t bits = patternBits(infinitive);
    const auto& patterns = verbPatterns();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        if (bits & bit(int(i)))
            out.push_back(patterns[i].key);
    return out;
}

} // namespace services
