#include "MistakeClassifier.h"

#include <set>
#include <utility>
#include <vector>

#include "conjugation/Conjugator.h"
#include "study/Outcome.h"

namespace services {
namespace {

using study::Mistake;
using study::Outcome;
using vocabulary::PersonCount;
using vocabulary::TenseCount;

constexpr int DrillOnlyTenses = conjugation::Conjugator::DrillOnlyTenseCount;
constexpr int AllTenses = TenseCount + DrillOnlyTenses;

// Every form a drill may ask of the verb, by tense and person.
using Paradigm = std::array<std::array<std::u16string, PersonCount>, AllTenses>;

using study::normalisedAnswer;

// The written accents off (ü and ñ are letters of their own here).
std::u16string plain(std::u16string text)
{
    for (char16_t& c : text)
        switch (c) {
        case u'á': c = u'a'; break;
        case u'é': c = u'e'; break;
        case u'í': c = u'i'; break;
        case u'ó': c = u'o'; break;
        case u'ú': c = u'u'; break;
        default: break;
        }
    return text;
}

bool endsWith(std::u16string_view s, std::u16string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
bool startsWith(std::u16string_view s, std::u16string_view head)
{
    return s.size() >= head.size() && s.substr(0, head.size()) == head;
}

bool isVowel(char16_t c)
{
    switch (c) {
    case u'a': case u'e': case u'i': case u'o': case u'u':
    case u'á': case u'é': case u'í': case u'ó': case u'ú': case u'ü':
        return true;
    default:
        return false;
    }
}

bool same(std::u16string_view typed, std::u16string_view candidate)
{
    return !candidate.empty() && study::judgeAnswer(typed, candidate) == Outcome::Right;
}
// The same but for accents.
bool alike(std::u16string_view typed, std::u16string_view candidate)
{
    return !candidate.empty() && study::judgeAnswer(typed, candidate) != Outcome::Wrong;
}

// A reflexive form's pronoun ("me ") and the rest.
std::pair<std::u16string_view, std::u16string_view> pronounAndRest(std::u16string_view s)
{
    for (std::u16string_view p : {u"me ", u"te ", u"se ", u"nos ", u"os "})
        if (s.size() > p.size() && startsWith(s, p))
            return {s.substr(0, p.size()), s.substr(p.size())};
    return {{}, s};
}

// The infinitive's stem, small letters without accents or -se: "busc", "segu", "o" (oír).
std::u16string infinitiveStem(std::u16string_view infinitive)
{
    std::u16string v = plain(normalisedAnswer(infinitive));
    if (endsWith(v, u"se") && v.size() > 4)
        v.resize(v.size() - 2);
    if (v.size() < 2)
        return {};
    v.resize(v.size() - 2);
    return v;
}

// 4. The infinitive's letters kept where the ending asks for others.
bool missesSpelling(std::u16string_view typed, const std::u16string& form, std::u16string_view infinitive)
{
    const std::u16string stem = infinitiveStem(infinitive);
    if (stem.empty())
        return false;
    struct Swap {
        std::u16string_view written; // in the form
        std::u16string_view kept;    // the infinitive's, as the answer has it
    };
    static constexpr Swap Swaps[] = {
        {u"qu", u"c"}, {u"gu", u"g"}, {u"c", u"z"}, {u"z", u"c"}, {u"j", u"g"},
        {u"g", u"gu"}, {u"c", u"qu"}, {u"gü", u"gu"},
    };
    for (const Swap& s : Swaps) {
        if (!endsWith(stem, s.kept) || (s.kept == u"g" && endsWith(stem, u"gu")) || (s.kept == u"c" && endsWith(stem, u"qu")))
            continue;
        for (std::size_t at = form.find(s.written); at != std::u16string::npos; at = form.find(s.written, at + 1)) {
            std::u16string candidate = form;
            candidate.replace(at, s.written.size(), s.kept);
            if (alike(typed, candidate))
                return true;
        }
    }
    // leyó, cayó: an i between vowels is written y.
    if (isVowel(stem.back()))
        for (std::size_t at = 1; at + 1 < form.size(); ++at)
            if (form[at] == u'y' && isVowel(form[at - 1]) && isVowel(form[at + 1])) {
                std::u16string candidate = form;
                candidate[at] = u'i';
                if (alike(typed, candidate))
                    return true;
            }
    // tañó, bulló: the ending's i is absorbed after ñ and ll.
    if (endsWith(stem, u"ñ") || endsWith(stem, u"ll"))
        for (std::size_t at = 1; at < form.size(); ++at)
            if ((form[at - 1] == u'ñ' || (form[at - 1] == u'l' && at >= 2 && form[at - 2] == u'l')) && isVowel(form[at])) {
                std::u16string candidate = form;
                candidate.insert(at, 1, u'i');
                if (alike(typed, candidate))
                    return true;
            }
    return false;
}

// 5. The forms the regular endings give the verb's own stem, against the
// verb's model: the regular form itself, or the stem's change carried
// where it does not belong. `slot` is the item's regular form.
bool missesStem(std::u16string_view typed, const std::u16string& form, const std::u16string& regular,
                const Paradigm& ruled, const Paradigm& regularly)
{
    if (alike(typed, regular) && !alike(form, regular))
        return true;
    // How the model changes each regular form's beginning: penso → pienso gives p → pi.
    std::set<std::pair<std::u16string, std::u16string>> changes;
    for (int t = 0; t < AllTenses; ++t)
        for (int p = 0; p < PersonCount; ++p) {
            std::u16string r = plain(std::u16string(pronounAndRest(regularly[std::size_t(t)][std::size_t(p)]).second));
            std::u16string m = plain(std::u16string(pronounAndRest(ruled[std::size_t(t)][std::size_t(p)]).second));
            if (r.empty() || m.empty() || r == m || r.find(u' ') != std::u16string::npos)
                continue;
            std::size_t common = 0;
            while (common < r.size() && common < m.size() && r[r.size() - 1 - common] == m[m.size() - 1 - common])
                ++common;
            if (common == 0 || common == r.size() || common == m.size())
                continue;
            changes.emplace(r.substr(0, r.size() - common), m.substr(0, m.size() - common));
        }
    auto [formPronoun, formRest] = pronounAndRest(form);
    const std::u16string t = normalisedAnswer(typed);
    auto [typedPronoun, typedRest] = pronounAndRest(t);
    if (formPronoun != typedPronoun)
        return false;
    const std::u16string bare = plain(std::u16string(formRest));
    for (const auto& [from, to] : changes) {
        if (startsWith(bare, from) && alike(typedRest, to + bare.substr(from.size())))
            return true;
        if (startsWith(bare, to) && alike(typedRest, from + bare.substr(to.size())))
            return true;
    }
    return false;
}

// The endings a form of each tense may have, accents aside.
std::vector<std::u16string_view> endingsOf(int tense)
{
    switch (tense) {
    case vocabulary::tense::Present:
        return {u"o", u"oy", u"as", u"es", u"a", u"e", u"amos", u"emos", u"imos", u"ais", u"eis", u"is", u"an", u"en"};
    case vocabulary::tense::Imperfect:
        return {u"aba", u"abas", u"abamos", u"abais", u"aban", u"ia", u"ias", u"iamos", u"iais", u"ian",
                u"a", u"as", u"amos", u"ais", u"an"};
    case vocabulary::tense::Future:
        return {u"e", u"as", u"a", u"emos", u"eis", u"an"};
    case vocabulary::tense::PresentSubjunctive:
        return {u"e", u"es", u"emos", u"eis", u"en", u"a", u"as", u"amos", u"ais", u"an"};
    case vocabulary::tense::ImperfectSubjunctive:
        return {u"ra", u"ras", u"ramos", u"rais", u"ran"};
    case vocabulary::tense::Conditional:
        return {u"ia", u"ias", u"iamos", u"iais", u"ian"};
    case vocabulary::tense::Preterite:
        return {u"e", u"aste", u"o", u"amos", u"asteis", u"aron", u"i", u"iste", u"io", u"imos", u"isteis",
                u"ieron", u"eron"};
    case vocabulary::tense::Imperative:
        return {u"a", u"e", u"d", u"amos", u"emos", u"an", u"en"};
    case TenseCount + 7: // -se
        return {u"se", u"ses", u"semos", u"seis", u"sen"};
    default: // the compound tenses' participle
        return {u"ado", u"ido", u"to", u"cho", u"so"};
    }
}

// 6. The form's stem with another ending: for a compound form, haber's
// word as written and the participle's stem.
bool missesEnding(std::u16string_view typed, const std::u16string& form, int tense)
{
    auto [formPronoun, formRest] = pronounAndRest(form);
    const std::u16string t = plain(normalisedAnswer(typed));
    auto [typedPronoun, typedRest] = pronounAndRest(t);
    if (formPronoun != typedPronoun)
        return false;
    std::u16string bare = plain(std::u16string(formRest));
    std::u16string_view answer = typedRest;
    if (std::size_t space = bare.rfind(u' '); space != std::u16string::npos) {
        if (!startsWith(answer, bare.substr(0, space + 1)))
            return false;
        answer.remove_prefix(space + 1);
        bare.erase(0, space + 1);
    }
    if (answer.find(u' ') != std::u16string_view::npos)
        return false;
    std::size_t longest = 0;
    bool found = false;
    for (std::u16string_view ending : endingsOf(tense))
        if (endsWith(bare, ending) && ending.size() < bare.size() && ending.size() >= longest) {
            longest = ending.size();
            found = true;
        }
    if (!found)
        return false;
    std::u16string_view stem = std::u16string_view(bare).substr(0, bare.size() - longest);
    return startsWith(answer, stem) && answer.size() > stem.size() && answer != bare;
}

const std::u16string& formOf(const Paradigm& p, int tense, int person)
{
    return p[std::size_t(tense)][std::size_t(person)];
}

} // namespace

Mistake classifyMistake(const study::Item& item, std::u16string_view typed, std::u16string_view form,
                        const std::array<std::u16string, vocabulary::FieldCount>& record)
{
    switch (study::judgeAnswer(typed, form)) {
    case Outcome::Right: return Mistake::None;
    case Outcome::AccentOnly: return Mistake::AccentOnly;
    case Outcome::Wrong: break;
    }
    if (item.tense < 0 || item.tense >= AllTenses || item.person < 0 || item.person >= PersonCount)
        return Mistake::Other;

    const conjugation::Conjugator engine;
    const std::u16string& infinitive = record[vocabulary::field::Infinitive];
    const conjugation::Conjugation ruled = engine.conjugate(infinitive);
    const auto drillOnly = engine.drillOnlyForms(ruled);
    // The card's tenses as the table holds them, the others as the engine makes them.
    Paradigm table;
    for (int t = 0; t < AllTenses; ++t)
        for (int p = 0; p < PersonCount; ++p)
            table[std::size_t(t)][std::size_t(p)] = t < TenseCount
                ? normalisedAnswer(record[std::size_t(vocabulary::fieldOf(t, p))])
                : normalisedAnswer(drillOnly[std::size_t((t - TenseCount) * PersonCount + p)]);

    auto otherPerson = [&](auto match) {
        for (int p = 0; p < PersonCount; ++p)
            if (p != item.person && match(typed, formOf(table, item.tense, p)))
                return true;
        return false;
    };
    auto otherTense = [&](auto match) {
        for (int t = 0; t < AllTenses; ++t)
            for (int p = 0; p < PersonCount; ++p)
                if (t != item.tense && match(typed, formOf(table, t, p)))
                    return true;
        return false;
    };
    if (otherPerson(same))
        return Mistake::Person;
    if (otherTense(same))
        return Mistake::Tense;

    const std::u16string right = normalisedAnswer(form);
    if (missesSpelling(typed, right, infinitive))
        return Mistake::Spelling;

    if (ruled.conjugated()) {
        const conjugation::Conjugation regular = engine.conjugateRegularly(infinitive);
        const auto regularDrillOnly = engine.drillOnlyForms(regular);
        Paradigm byRule, byEndings;
        for (int t = 0; t < AllTenses; ++t)
            for (int p = 0; p < PersonCount; ++p) {
                byRule[std::size_t(t)][std::size_t(p)] = t < TenseCount
                    ? ruled.field(vocabulary::fieldOf(t, p))
                    : drillOnly[std::size_t((t - TenseCount) * PersonCount + p)];
                byEndings[std::size_t(t)][std::size_t(p)] = t < TenseCount
                    ? regular.field(vocabulary::fieldOf(t, p))
                    : regularDrillOnly[std::size_t((t - TenseCount) * PersonCount + p)];
            }
        if (missesStem(typed, right, formOf(byEndings, item.tense, item.person), byRule, byEndings))
            return Mistake::Stem;
    }

    if (otherPerson(alike))
        return Mistake::Person;
    if (otherTense(alike))
        return Mistake::Tense;
    if (missesEnding(typed, right, item.tense))
        return Mistake::Ending;
    return Mistake::Other;
}

} // namespace services
