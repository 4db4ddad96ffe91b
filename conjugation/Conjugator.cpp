/*
 * Conjugates Spanish infinitives by rule and judges a card's stored forms against the result. The
 * infinitive is trimmed, put in small letters and stripped of a reflexive -se; the model table
 * then picks a model and splits off a prefix, the inflector fills in the head's forms, and the
 * prefix and the pronouns are joined on, in that order. The card check and the drill-only tenses
 * both start from that result. The traits read the infinitive the same way but stop at the model,
 * inflecting nothing. The only thing kept here between calls is haber's conjugation, for the
 * compound tenses.
 */
#include "Conjugator.h"

#include <algorithm>

#include "CardLayout.h"
#include "Inflector.h"
#include "ModelTable.h"
#include "Orthography.h"

namespace conjugation {
namespace {

using namespace layout;

// The full-width space and NUL count as blanks too, so either may pad a stored text.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\u3000' || c == u'\0' || c == u'\r' || c == u'\n'; }

// Returns a view into the caller's text, which must outlive it; a text of blanks alone gives an
// empty view.
std::u16string_view trimmed(std::u16string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Blanks around removed, a run of them inside made one space.
std::u16string tidy(std::u16string_view s)
{
    s = trimmed(s);
    std::u16string out;
    out.reserve(s.size());
    for (char16_t c : s) {
        if (isBlank(c)) {
            if (out.empty() || out.back() != u' ')
                out.push_back(u' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Small letters of the Spanish alphabet; 0 for anything else.
char16_t spanishLetter(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return c;
    if (c >= u'A' && c <= u'Z')
        return char16_t(c - u'A' + u'a');
    switch (c) {
    case u'á': case u'é': case u'í': case u'ó': case u'ú': case u'ü': case u'ñ':
        return c;
    case u'Á': return u'á';
    case u'É': return u'é';
    case u'Í': return u'í';
    case u'Ó': return u'ó';
    case u'Ú': return u'ú';
    case u'Ü': return u'ü';
    case u'Ñ': return u'ñ';
    default: return 0;
    }
}

bool endsWith(std::u16string_view s, std::u16string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// "ir" is the one verb accepted without a stem; "ar" and "er" alone are refused. Past this test a
// verb has two letters or more, so callers may cut two off its end.
bool hasInfinitiveEnding(std::u16string_view v)
{
    if (v == u"ir")
        return true;
    if (v.size() < 3)
        return false;
    return endsWith(v, u"ar") || endsWith(v, u"er") || endsWith(v, u"ir") || endsWith(v, u"ír");
}

// The form with an unstressed word after it, written as one: báñate,
// bañémonos (the -s goes), bañaos (the -d goes, but idos), bañándose.
std::u16string enclitic(std::u16string_view form, std::u16string_view pronoun)
{
    std::u16string base(form);
    // The stress is read before anything is cut or added, since the longer word would be stressed
    // by its own spelling. Cutting a final letter leaves the index valid: in bañemos it is 3, and
    // still 3 in bañemo + nos, which gives bañémonos.
    int stress = orthography::stressedLetter(base);
    if (pronoun == u"nos" && !base.empty() && base.back() == u's')
        base.pop_back();
    if (pronoun == u"os" && !base.empty() && base.back() == u'd' && base != u"id")
        base.pop_back();
    return orthography::writeStress(base + std::u16string(pronoun), stress);
}

// Replaces every filled rule field, and each of its variants, with what f makes of it. The
// infinitive is no rule field, so it stays as given; an empty field stays empty.
template <typename F>
void eachForm(Forms& forms, F&& f)
{
    for (int i = 0; i < FieldCount; ++i) {
        if (!isRuleField(i))
            continue;
        std::u16string& field = forms.field[std::size_t(i)];
        if (!field.empty())
            field = f(i, field);
        auto& variants = forms.variants[std::size_t(i)];
        if (variants.empty())
            continue;
        // Two spellings of the head may make one of the longer word (rio, rió: sonrió).
        std::vector<std::u16string> old;
        // The list is emptied first because addVariant fills the same one.
        old.swap(variants);
        for (auto& v : old)
            forms.addVariant(i, f(i, v));
    }
}

// Participles must be dealt with before personOf is asked, as they have no person. The imperative
// is the last tense, so from Imperative on the index into `after` stays within 0 to 5; its empty
// first entry stands for yo, which eachForm skips.
void reflexive(Forms& forms, bool goVerb)
{
    static constexpr std::u16string_view before[6] = {u"me ", u"te ", u"se ", u"nos ", u"os ", u"se "};
    static constexpr std::u16string_view after[6] = {u"", u"te", u"se", u"nos", u"os", u"se"};
    eachForm(forms, [](int i, const std::u16string& form) -> std::u16string {
        if (i == PastParticiple)
            return form; // bañado: the participle takes no pronoun
        if (i == PresentParticiple)
            return enclitic(form, u"se");
        if (i >= Imperative)
            return enclitic(form, after[i - Imperative]);
        return std::u16string(before[vocabulary::personOf(i)]) + form;
    });
    if (goVerb)
        forms.addVariant(Imperative + 4, u"iros"); // beside idos, accepted by the academy since 2009
}

// The consonant or vowel changes the endings bring to a regular stem.
std::u16string_view spellingChange(std::u16string_view verb)
{
    std::u16string_view stem = verb.substr(0, verb.size() - 2);
    bool a = endsWith(verb, u"ar");
    // Only "ir" has no stem, and back() below needs a letter. Every result is a literal, not a
    // view into `verb`, so it outlives the caller's buffer.
    if (stem.empty())
        return {};
    char16_t last = stem.back();
    if (a) {
        if (endsWith(stem, u"gu"))
            return u"gu→gü";
        if (last == u'c')
            return u"c→qu";
        if (last == u'g')
            return u"g→gu";
        if (last == u'z')
            return u"z→c";
        return {};
    }
    if (endsWith(stem, u"gu"))
        return u"gu→g";
    if (endsWith(stem, u"qu"))
        return u"qu→c";
    if (last == u'c')
        return u"c→z";
    if (last == u'g')
        return u"g→j";
    if (orthography::isStrong(last))
        return u"i→y";
    return {};
}

// Expects a checked infinitive: whatever is not -ar or -er is taken as -ir, which covers the
// accented -ír of reír.
std::u16string className(std::u16string_view verb)
{
    if (endsWith(verb, u"ar"))
        return u"(-ar)";
    if (endsWith(verb, u"er"))
        return u"(-er)";
    return u"(-ir)";
}

// "<head> 型", and what the verb does otherwise when its model is not its
// head verb's own: bendecir and maldecir keep the regular future and
// participle (bendeciré, bendecido), predecir the regular tú form.
std::u16string derivedName(const VerbModel& model, std::u16string_view shown)
{
    std::u16string name = std::u16string(shown) + u" 型";
    // Looking the head up by its own name gives the head's model; the same address means the verb
    // follows it in full, and the plain name will do.
    const VerbModel& head = *ModelTable::instance().find(model.head).model;
    if (&head == &model)
        return name;
    // The model's own name says it, when it names the head the same way.
    if (model.name.size() > name.size() + 1 && model.name.substr(0, name.size() + 1) == name + u" ")
        return std::u16string(model.name);
    struct Part {
        std::u16string_view VerbModel::*field;
        std::u16string_view shown;
    };
    static constexpr Part Parts[] = {
        {&VerbModel::firstPerson, u"現在 yo"}, {&VerbModel::present, u"直説法現在"},
        {&VerbModel::strongStem, u"点過去"},   {&VerbModel::preterite, u"点過去"},
        {&VerbModel::futureStem, u"未来・過去未来"}, {&VerbModel::imperativeTu, u"命令法 tú"},
        {&VerbModel::participle, u"過去分詞"}, {&VerbModel::gerund, u"現在分詞"},
    };
    std::u16string regular;
    // A part counts as regular when the head has an entry for it and this model leaves it empty.
    // The strong stem and the preterite share one label, so the search in `regular` keeps it from
    // being listed twice.
    for (const Part& part : Parts)
        if (!(head.*part.field).empty() && (model.*part.field).empty() && regular.find(part.shown) == std::u16string::npos)
            regular += (regular.empty() ? u"" : u"・") + std::u16string(part.shown);
    // A label ending in a Latin letter, as tú does, gets a space before the Japanese that follows;
    // one ending in Japanese does not.
    if (!regular.empty())
        name += u" (" + regular + (regular.back() < 0x3000 ? u" は規則形)" : u"は規則形)");
    return name;
}

} // namespace

Conjugation Conjugator::conjugate(std::u16string_view infinitive) const
{
    return conjugate(infinitive, false);
}

Conjugation Conjugator::conjugateRegularly(std::u16string_view infinitive) const
{
    return conjugate(infinitive, true);
}

Conjugation Conjugator::conjugate(std::u16string_view infinitive, bool regularly) const
{
    Conjugation result;
    std::u16string_view given = trimmed(infinitive);
    result.forms.field[Infinitive] = std::u16string(given);
    if (given.empty())
        return result;
    // Set before the tests, so each early return below already carries the right status.
    result.status = Conjugation::Status::NotAVerb;

    std::u16string verb;
    verb.reserve(given.size());
    for (char16_t c : given) {
        char16_t letter = spanishLetter(c);
        if (!letter)
            return result;
        verb.push_back(letter);
    }
    // The -se goes only when an infinitive is left: bañarse becomes bañar and irse becomes ir,
    // while a word like "clase" keeps its ending and is refused below.
    if (endsWith(verb, u"se") && hasInfinitiveEnding(std::u16string_view(verb).substr(0, verb.size() - 2))) {
        verb.resize(verb.size() - 2);
        result.reflexive = true;
    }
    if (!hasInfinitiveEnding(verb))
        return result;
    result.status = Conjugation::Status::Conjugated;

    static constexpr VerbModel Regular{.head = {}, .name = u"規則動詞"};
    ModelChoice choice = regularly ? ModelChoice{&Regular, 0, ModelChoice::Source::Default, {}}
                                   : ModelTable::instance().find(verb);
    const VerbModel& model = *choice.model;
    // prefixLength counts letters of the spelling the table wants inflected, which may differ from
    // the verb's own, so both cuts are made on `inflected`. For detener with a prefix of 2, "de"
    // is set aside and the inflector sees only tener.
    std::u16string_view inflected = choice.inflectedAs.empty() ? std::u16string_view(verb) : choice.inflectedAs;
    std::u16string_view prefix = inflected.substr(0, choice.prefixLength);
    Inflector::inflect(model, inflected.substr(choice.prefixLength), result.forms);
    if (!prefix.empty()) {
        bool prefixVowel = orthography::isVowel(prefix.back());
        eachForm(result.forms, [&](int, const std::u16string& form) {
            std::u16string word = std::u16string(prefix) + form;
            // A longer word moves no accent, unless the head was one syllable
            // (ten → detén, vio → previó) or its stressed i/u now meets the
            // prefix's vowel (hice → rehíce).
            std::u16string_view start = std::u16string_view(form).substr(!form.empty() && form[0] == u'h' ? 1 : 0);
            char16_t first = start.empty() ? 0 : orthography::plain(start[0]);
            bool meets = prefixVowel && (first == u'i' || first == u'u');
            if (!meets && !orthography::isMonosyllable(form))
                return word;
            // The stressed letter is found in the bare form and moved along by the prefix: ten has
            // it at 1, so with "de" in front it is 3, and deten becomes detén.
            int stress = orthography::stressedLetter(form);
            return orthography::writeStress(word, stress < 0 ? -1 : stress + int(prefix.size()));
        });
    }
    // Has to come after the prefix: joined the other way round, "de" before "me tengo" would give
    // "deme tengo".
    if (result.reflexive)
        reflexive(result.forms, verb == u"ir");

    if (choice.source == ModelChoice::Source::Default || model.name == u"規則動詞") {
        result.model = u"規則動詞 " + className(verb);
    } else if (model.head.empty()) {
        result.model = std::u16string(model.name);
    } else {
        std::u16string_view shown = model.shownHead.empty() ? model.head : model.shownHead;
        if (verb == shown || verb == model.head)
            result.model = std::u16string(model.name);
        else
            result.model = derivedName(model, shown);
    }
    // Spelling changes are worth naming where the model does not already.
    if (model.head.empty() && choice.source != ModelChoice::Source::Ending) {
        // conjugateRegularly on buscar, for example, ends up with "規則動詞 (-ar)・綴り c→qu".
        std::u16string_view change = spellingChange(verb);
        if (!change.empty())
            result.model += u"・綴り " + std::u16string(change);
    }
    result.regularByDefault = choice.source == ModelChoice::Source::Default;
    return result;
}

std::array<std::u16string, Conjugator::DrillOnlyFormCount> Conjugator::drillOnlyForms(std::u16string_view infinitive) const
{
    return drillOnlyForms(conjugate(infinitive));
}

std::array<std::u16string, Conjugator::DrillOnlyFormCount> Conjugator::drillOnlyForms(const Conjugation& verb) const
{
    std::array<std::u16string, DrillOnlyFormCount> out;
    const std::u16string& participle = verb.field(PastParticiple);
    if (!verb.conjugated() || participle.empty())
        return out;
    // Conjugated on the first call and shared by all later ones; conjugate never comes back here,
    // so this cannot recurse.
    static const Conjugation haber = conjugate(u"haber");
    // haber's tense for each compound one, in the drill-only order.
    static constexpr int Auxiliary[7] = {Present, Imperfect, Preterite, Future, Conditional, PresentSubjunctive,
                                         ImperfectSubjunctive};
    static constexpr std::u16string_view Pronouns[6] = {u"me ", u"te ", u"se ", u"nos ", u"os ", u"se "};
    for (int t = 0; t < 7; ++t)
        for (int p = 0; p < 6; ++p) {
            // Tense by tense, six persons each: the pluperfect's third person singular is 1 * 6 +
            // 2 = 8. The seven compound tenses take 0 to 41, and the -se forms 42 to 47.
            std::u16string& form = out[std::size_t(t * 6 + p)];
            if (verb.reflexive)
                form = Pronouns[p];
            form += haber.field(Auxiliary[t] + p) + u" " + participle;
        }
    // hablara → hablase, habláramos → hablásemos: the ending's r-a becomes s-e.
    for (int p = 0; p < 6; ++p) {
        std::u16string ra = verb.field(ImperfectSubjunctive + p);
        static constexpr std::u16string_view Tails[6] = {u"ra", u"ras", u"ra", u"ramos", u"rais", u"ran"};
        std::u16string_view tail = Tails[p];
        if (!endsWith(ra, tail))
            continue;
        // Only two letters are replaced, so the rest of the ending stays: habláramos has 10
        // letters and a tail of 5, so "ra" at 5 becomes "se". A reflexive verb's field already
        // begins with its pronoun, so none is added. A form without the expected tail leaves its
        // slot blank.
        std::size_t at = ra.size() - tail.size();
        ra.replace(at, 2, u"se");
        out[std::size_t(7 * 6 + p)] = std::move(ra);
    }
    return out;
}

VerbTraits Conjugator::traits(std::u16string_view infinitive) const
{
    VerbTraits out;
    std::u16string_view given = trimmed(infinitive);
    // Infinitives are short: the letters fit on the stack.
    char16_t buffer[64];
    // Keeps the copy below within the buffer; a longer word is reported as no verb.
    if (given.empty() || given.size() > std::size(buffer))
        return out;
    std::size_t n = 0;
    for (char16_t c : given) {
        char16_t letter = spanishLetter(c);
        if (!letter)
            return out;
        buffer[n++] = letter;
    }
    std::u16string_view verb(buffer, n);
    if (endsWith(verb, u"se") && hasInfinitiveEnding(verb.substr(0, verb.size() - 2)))
        verb.remove_suffix(2);
    if (!hasInfinitiveEnding(verb))
        return out;
    out.verb = true;

    const ModelTable& table = ModelTable::instance();
    ModelChoice choice = table.find(verb);
    const VerbModel& model = *choice.model;
    std::u16string_view inflected = choice.inflectedAs.empty() ? verb : choice.inflectedAs;
    std::u16string_view own = inflected.substr(choice.prefixLength); // the head, or the verb itself
    std::u16string_view stem = own.substr(0, own.size() - 2);

    out.change = model.change;
    out.alsoChange = model.alsoChange;
    out.insertsZ = model.insertsZ;
    if (model.change == StemChange::WeakStressed) {
        // Looks from the stem's end for the last sounded i or u: "envi" gives i at once. A u after
        // q or g is silent only with another letter of the stem behind it; at the stem's end it is
        // sounded before -ar.
        for (std::size_t i = stem.size(); i-- > 0;) {
            bool silent = stem[i] == u'u' && i > 0 && (stem[i - 1] == u'q' || stem[i - 1] == u'g') && i + 1 < stem.size();
            if ((stem[i] == u'i' || stem[i] == u'u') && !silent) {
                out.stressedVowel = stem[i];
                break;
            }
        }
    }
    out.family = table.familyOf(model);
    out.replacesPresentAndPreterite = ModelTable::replacesPresentAndPreterite(model) && choice.prefixLength == 0;
    if (!model.participle.empty()) {
        std::u16string_view p = model.participle;
        bool a = endsWith(own, u"ar");
        std::u16string_view ending = a ? u"ado" : u"ido";
        // Regular means stem plus ado or ido, accents aside: leído is "le" and three letters, so
        // it passes, while hecho has 5 letters where hacer's stem calls for 6. The model's
        // participle is the head's, hence `own` and not the whole verb.
        out.irregularParticiple = !(p.size() == stem.size() + 3 && p.substr(0, stem.size()) == stem &&
                                    orthography::withoutAccents(p.substr(stem.size())) == ending);
    }
    if (out.family.empty()) {
        out.spelling = spellingChange(own);
        // reír, desleír: the e closes to i before the ending's i (rió), no y comes between.
        if (out.spelling == u"i→y" && model.raises && !stem.empty() && stem.back() == u'e')
            out.spelling = {};
        // conocer: the z comes in beside the c (conozco), which never changes.
        if (out.spelling == u"c→z" && model.insertsZ)
            out.spelling = {};
        bool aVerb = endsWith(own, u"ar");
        // After ñ or ll the i of endings such as -ió is lost: gruñir gives gruñó.
        out.absorbsI = !aVerb && (endsWith(stem, u"ñ") || endsWith(stem, u"ll"));
    }
    return out;
}

const std::vector<std::u16string_view>& Conjugator::families()
{
    return ModelTable::instance().families();
}

CardCheck Conjugator::check(const std::array<std::u16string_view, FieldCount>& stored) const
{
    CardCheck out;
    out.rule = conjugate(stored[Infinitive]);
    out.verdicts.fill(CardCheck::Verdict::NotChecked);
    if (!out.rule.conjugated())
        return out;
    for (int i = 0; i < FieldCount; ++i) {
        const std::u16string& rule = out.rule.forms.field[std::size_t(i)];
        if (!isRuleField(i) || rule.empty())
            continue;
        // Stored texts seldom hold more than single blanks: those are compared in place.
        std::u16string_view text = trimmed(stored[std::size_t(i)]);
        std::u16string tidied;
        // Reading text[k + 1] stays in range because the text is trimmed: a blank is never its
        // last letter. A double space or a tab inside leads to tidy(), and `tidied` is declared
        // outside the loop since `text` then points into it.
        for (std::size_t k = 0; k < text.size(); ++k)
            if (isBlank(text[k]) && (text[k] != u' ' || isBlank(text[k + 1]))) {
                tidied = tidy(text);
                text = tidied;
                break;
            }
        const auto& variants = out.rule.forms.variants[std::size_t(i)];
        CardCheck::Verdict& v = out.verdicts[std::size_t(i)];
        // Only blanks are evened out, not capitals: "Hablo" against the rule's "hablo" is Differs.
        if (text.empty())
            v = CardCheck::Verdict::NotFilled;
        else if (text == rule)
            v = CardCheck::Verdict::Agrees;
        else if (std::find(variants.begin(), variants.end(), text) != variants.end())
            v = CardCheck::Verdict::Variant;
        else
            v = CardCheck::Verdict::Differs;
    }
    return out;
}

CardCheck Conjugator::check(const std::array<std::u16string, FieldCount>& stored) const
{
    std::array<std::u16string_view, FieldCount> views;
    for (std::size_t i = 0; i < views.size(); ++i)
        views[i] = stored[i];
    return check(views);
}

} // namespace conjugation
