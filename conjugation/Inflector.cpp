/*
 * Fills a verb's tenses, participles and imperative from its infinitive and a VerbModel. Builder
 * prepares a plain, a stressed and a raised stem, then writes the tenses in a fixed order, since
 * later ones read earlier ones: the -ra forms come from the preterite, the imperative from the
 * present and the subjunctive. Forms the model gives whole replace the rules; elsewhere join()
 * settles the spelling between stem and ending, and put() the written accent. Inflector::inflect
 * runs a second Builder for verbs with two standard stems and keeps the forms that differ as
 * variants.
 */
#include "Inflector.h"

#include <array>

#include "CardLayout.h"
#include "Orthography.h"

namespace conjugation {
namespace {

using namespace orthography;
using namespace layout;

enum class Class { A, E, I };

using Six = std::array<std::u16string_view, 6>;
// The tables are indexed by person from 0: yo, tú, él, nosotros, vosotros, ellos.
constexpr Six PresentA{u"o", u"as", u"a", u"amos", u"áis", u"an"};
constexpr Six PresentE{u"o", u"es", u"e", u"emos", u"éis", u"en"};
constexpr Six PresentI{u"o", u"es", u"e", u"imos", u"ís", u"en"};
constexpr Six ImperfectA{u"aba", u"abas", u"aba", u"ábamos", u"abais", u"aban"};
constexpr Six ImperfectEI{u"ía", u"ías", u"ía", u"íamos", u"íais", u"ían"};
constexpr Six SubjunctiveA{u"e", u"es", u"e", u"emos", u"éis", u"en"};
constexpr Six SubjunctiveEI{u"a", u"as", u"a", u"amos", u"áis", u"an"};
constexpr Six FutureEndings{u"é", u"ás", u"á", u"emos", u"éis", u"án"};
constexpr Six ConditionalEndings{u"ía", u"ías", u"ía", u"íamos", u"íais", u"ían"};
constexpr Six PreteriteA{u"é", u"aste", u"ó", u"amos", u"asteis", u"aron"};
constexpr Six PreteriteEI{u"í", u"iste", u"ió", u"imos", u"isteis", u"ieron"};
// The e and o of yo and él bear no accent, because the stress is on the stem: tuve, tuvo.
constexpr Six StrongEndings{u"e", u"iste", u"o", u"imos", u"isteis", u"ieron"};
// No class vowel here: these follow the preterite's ellos form without -ron, which already ends in
// it (habla-, comie-).
constexpr Six RaEndings{u"ra", u"ras", u"ra", u"ramos", u"rais", u"ran"};

// yo, tú, él and ellos carry the stress on the stem in the present.
constexpr bool stemStressed(int person) { return person <= 2 || person == 5; }

bool endsWith(std::u16string_view s, std::u16string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Knows only unaccented letters; a caller that also wants í or ú must pass the letter through
// plain() first.
bool isWeakLetter(char16_t c) { return c == u'i' || c == u'u' || c == u'ü'; }

// A stem and the letter that carries the stress when it falls on the stem
// (-1: wherever the rules put it in the whole form).
struct Stem {
    std::u16string text;
    // Counted from the start of `text`, so it still points at the same letter once an ending has
    // been added.
    int stress = -1;
};

// The stem's own stressed vowel: the last syllable's, not counting a final
// i/u that the ending's vowel makes a diphthong with (cambi-o, averigu-o).
int ownStress(std::u16string_view s)
{
    // The u of qu is only part of the consonant's spelling, so it never counts as a vowel that
    // could be stressed.
    auto vowel = [&](std::size_t i) {
        if (!isVowel(s[i]))
            return false;
        return !(s[i] == u'u' && i > 0 && s[i - 1] == u'q');
    };
    int end = int(s.size()) - 1;
    // In cambi- the final i gives way: a vowel stands further back, the search restarts at b and
    // ends on a, index 1. In fi- there is no other vowel, so the i itself is returned.
    if (end >= 0 && isWeakLetter(s[std::size_t(end)]) && vowel(std::size_t(end))) {
        int before = end - 1;
        while (before >= 0 && vowel(std::size_t(before)))
            --before;
        // Another vowel further back takes the stress; a lone i/u keeps it (fí-o).
        bool other = false;
        for (int i = before; i >= 0; --i)
            if (vowel(std::size_t(i)))
                other = true;
        if (!other)
            return end;
        end = before;
    }
    int v = end;
    while (v >= 0 && !vowel(std::size_t(v)))
        --v;
    // A stem with no vowel, such as the d- of dar, has no stress of its own; put() then goes by
    // the written form.
    if (v < 0)
        return -1;
    // Back through the vowels that share its syllable: two strong ones never do (re-ar, ca-e).
    int first = v;
    while (first > 0 && vowel(std::size_t(first - 1)) &&
           !(isStrong(s[std::size_t(first - 1)]) && isStrong(s[std::size_t(first)])))
        --first;
    // The strong vowel of the syllable takes the stress: in bail- the search stops at i, widens to
    // a, and returns a. With weak vowels only, the last one has it, as the i in cuid-.
    for (int i = first; i <= v; ++i)
        if (isStrong(s[std::size_t(i)]))
            return i;
    return v;
}

// Gives the stem used where the stress falls on it. A case that changes or finds its vowel returns
// at once with the position it knows; a `break` means no such vowel was found or none is changed,
// and ownStress looks for the stress in the finished stem.
Stem changed(const std::u16string& plainStem, StemChange change)
{
    Stem out{plainStem, -1};
    std::u16string& t = out.text;
    auto lastOf = [&](char16_t letter) {
        std::size_t p = t.rfind(letter);
        return p == std::u16string::npos ? -1 : int(p);
    };
    switch (change) {
    case StemChange::None:
        break;
    case StemChange::EtoIE: {
        int p = lastOf(u'e');
        if (p < 0)
            break;
        // ie and ye both have their e one place after the old vowel, so p + 1 holds for either:
        // cerr- becomes cierr- with the stress at 2.
        t.replace(std::size_t(p), 1, p == 0 ? u"ye" : u"ie");
        out.stress = p + 1;
        return out;
    }
    case StemChange::OtoUE: {
        int p = lastOf(u'o');
        if (p < 0)
            break;
        if (p == 0) {
            // A word cannot open with ue, so an h is written before it: ol- becomes huel-, and the
            // e is at index 2.
            t.replace(0, 1, u"hue");
            out.stress = 2;
        } else {
            // After g the u would be silent, so it gets its two dots: avergonz- becomes
            // avergüenz-.
            t.replace(std::size_t(p), 1, t[std::size_t(p - 1)] == u'g' ? u"üe" : u"ue");
            out.stress = p + 1;
        }
        return out;
    }
    case StemChange::EtoI: {
        int p = lastOf(u'e');
        if (p < 0)
            break;
        t[std::size_t(p)] = u'i';
        out.stress = p;
        return out;
    }
    case StemChange::UtoUE:
    case StemChange::ItoIE: {
        int p = lastOf(change == StemChange::UtoUE ? u'u' : u'i');
        if (p < 0)
            break;
        t.insert(std::size_t(p) + 1, 1, u'e'); // jueg, adquier
        out.stress = p + 1;
        return out;
    }
    case StemChange::WeakStressed:
        for (int i = int(t.size()) - 1; i >= 0; --i) {
            char16_t c = t[std::size_t(i)];
            // Skips the silent u of gu and qu. A u that ends the stem is kept, because the
            // ending's vowel follows it and it is heard.
            bool silent = c == u'u' && i > 0 && (t[std::size_t(i - 1)] == u'q' || t[std::size_t(i - 1)] == u'g') &&
                          std::size_t(i) + 1 < t.size();
            if ((c == u'i' || c == u'u') && !silent) {
                out.stress = i;
                return out;
            }
        }
        break;
    case StemChange::InsertY:
        // constru- becomes construy-, and argü- becomes arguy-, where the y makes the dots
        // needless. The stressed vowel is not the one touched, so ownStress still has to find it.
        if (!t.empty() && (t.back() == u'u' || t.back() == u'ü')) {
            t.back() = u'u';
            t.push_back(u'y');
        }
        break;
    }
    out.stress = ownStress(out.text);
    return out;
}

// -ir verbs that raise: the vowel that changes closes to i/u instead.
std::u16string raised(const std::u16string& plainStem, StemChange change)
{
    // Changes the last o or e, the same one that changed() turns into a diphthong: dorm- becomes
    // durm-, ped- becomes pid-. A stem without that letter comes back as it is.
    std::u16string t = plainStem;
    char16_t from = change == StemChange::OtoUE ? u'o' : u'e';
    std::size_t p = t.rfind(from);
    if (p != std::u16string::npos)
        t[p] = from == u'o' ? u'u' : u'i';
    return t;
}

// Splits a model's list at its spaces into the six persons. The results are views into `list`, so
// its text must outlive them. A short list leaves the last persons empty; anything after the sixth
// word is ignored.
std::array<std::u16string_view, 6> six(std::u16string_view list)
{
    std::array<std::u16string_view, 6> out{};
    for (auto& form : out) {
        while (!list.empty() && list.front() == u' ')
            list.remove_prefix(1);
        // find() gives npos for the last word, and min() turns that into the rest of the list.
        std::size_t end = std::min(list.find(u' '), list.size());
        form = list.substr(0, end);
        list.remove_prefix(end);
    }
    return out;
}

// Turns a slot name from a model into a field index; pret3 is Preterite + 2, since '3' - '1' is 2.
// An unknown name or a person outside 1 to 6 gives -1, which callers must test for.
int slotField(std::u16string_view slot)
{
    if (slot == u"pp")
        return PastParticiple;
    if (slot == u"ger")
        return PresentParticiple;
    struct Tense {
        std::u16string_view name;
        int first;
    };
    static constexpr Tense tenses[] = {{u"pres", Present}, {u"impf", Imperfect}, {u"fut", Future},
        {u"subj", PresentSubjunctive}, {u"ra", ImperfectSubjunctive}, {u"cond", Conditional},
        {u"pret", Preterite}, {u"imp", Imperative}};
    // The name must be followed by exactly one character, the person, so a longer slot that merely
    // starts the same does not match.
    for (const Tense& t : tenses)
        if (slot.size() == t.name.size() + 1 && slot.substr(0, t.name.size()) == t.name) {
            int person = slot.back() - u'1';
            if (person >= 0 && person < 6)
                return t.first + person;
        }
    return -1;
}

// Serves one verb once: it holds references to the model and the result and a view of the
// infinitive, so all three must outlive it.
class Builder {
public:
    Builder(const VerbModel& model, std::u16string_view verb, Forms& out)
        : m_(model), verb_(verb), out_(out)
    {
        // -ir is what remains after the other two tests, which lets in verbs in -ír as well.
        cls_ = endsWith(verb, u"ar") ? Class::A : endsWith(verb, u"er") ? Class::E : Class::I;
        plain_ = std::u16string(verb.substr(0, verb.size() - 2));
        stressed_ = changed(plain_, m_.change);
        if (m_.diphthongOverH)
            stressed_.stress = -1; // the letters' own stress, which the regular endings write no accent for
        // Without raising this is the plain stem, so the tenses can use it without asking whether
        // the verb raises.
        raised_ = m_.raises ? raised(plain_, m_.change) : plain_;
    }

    void run()
    {
        present();
        subjunctive();
        imperfect();
        future();
        preterite();
        imperfectSubjunctive();
        nonFinite();
        imperative();
        // Comes after the fields are filled, since addVariant can drop a variant equal to its
        // field only when that field is set.
        modelVariants();
        // Must stay last: it empties fields and variants that the steps above have written.
        leaveOutMissing();
    }

private:
    // The stem and ending joined, keeping the stem's consonant sound when
    // `keepSound` (stems from the infinitive; stems a model gives are
    // written as they are used).
    std::u16string join(std::u16string_view stem, std::u16string_view ending, bool keepSound) const
    {
        std::u16string s(stem);
        if (ending.empty())
            return s;
        // The accent is stripped so that é counts as e in the tests below.
        char16_t first = plain(ending[0]);
        if (keepSound && !s.empty()) {
            // An -ar stem before e: busc- gives busqu-é, lleg- gives llegu-é, averigu- gives
            // averigü-é, cruz- gives cruc-é.
            if (cls_ == Class::A && first == u'e') {
                if (endsWith(s, u"gu"))
                    s.back() = u'ü';
                else if (s.back() == u'c')
                    s.replace(s.size() - 1, 1, u"qu");
                else if (s.back() == u'g')
                    s.push_back(u'u');
                else if (s.back() == u'z')
                    s.back() = u'c';
            } else if (cls_ != Class::A && (first == u'a' || first == u'o')) {
                // The opposite case, an -er or -ir stem before a or o: sigu- gives sig-o, venc-
                // gives venz-o, cog- gives coj-o.
                if (endsWith(s, u"gu"))
                    s.pop_back();
                else if (endsWith(s, u"qu"))
                    s.replace(s.size() - 2, 2, u"c");
                else if (s.back() == u'c')
                    s.back() = u'z';
                else if (s.back() == u'g')
                    s.back() = u'j';
            }
        }
        // Only an unaccented i is adjusted. Endings that start with í, such as -ía, already mark
        // their stress and are joined as they are.
        if (cls_ != Class::A && ending[0] == u'i' && !s.empty()) {
            bool beforeVowel = ending.size() > 1 && isVowel(ending[1]);
            std::u16string_view rest = ending.substr(1);
            char16_t last = s.back();
            // The u of gu and qu is not sounded before the i, so no y may follow it: siguió,
            // against construyó.
            bool silentU = last == u'u' && s.size() > 1 && (s[s.size() - 2] == u'g' || s[s.size() - 2] == u'q');
            if (isStrong(last))
                // le-yó, le-í-ste: an unstressed i between vowels is y, a
                // stressed one stands apart.
                return s + (beforeVowel ? u"y" : u"í") + std::u16string(rest);
            if (beforeVowel && last == u'i')
                return s + std::u16string(rest); // ri-ó, ri-endo
            if (beforeVowel && (last == u'ü' || (last == u'u' && !silentU))) {
                s.back() = u'u'; // argü-ir: arguyó
                return s + u"y" + std::u16string(rest);
            }
            if (beforeVowel && (last == u'ñ' || endsWith(s, u"ll")))
                return s + std::u16string(rest); // tiñó, bulló
        }
        return s + std::u16string(ending);
    }

    // Writes the accent as the rules give it for the stress on letter
    // `stress` (-1: where the written form has it), and keeps the spelling
    // before 2010 as a variant. Only two kinds of form can need it: a
    // stressed i/u of the stem (envío, reúno, río), and a form that may be
    // one syllable and carries an ending's accent (fie, rio, hui).
    void put(int field, std::u16string joined, int stress = -1)
    {
        bool rewrite;
        if (stress >= 0) {
            // plain() lets an ending's or stem's letter count whether or not it already bears an
            // accent. A stressed a, e or o leaves the form as joined.
            rewrite = std::size_t(stress) < joined.size() && isWeakLetter(plain(joined[std::size_t(stress)]));
        } else {
            // An accent that a single syllable would lose stands right after an i or u.
            rewrite = false;
            // In fié the é stands after an i, so the form is rewritten. Longer words such as
            // cambié pass this test too; writeStress then decides whether the accent stays.
            for (std::size_t i = 1; i < joined.size(); ++i)
                if (plain(joined[i]) != joined[i] && isWeakLetter(joined[i - 1]))
                    rewrite = true;
        }
        std::u16string& out = out_.field[std::size_t(field)];
        if (!rewrite) {
            out = std::move(joined);
            return;
        }
        // The stressed letter must be found before rewriting, because the accent that shows it may
        // be gone afterwards; the former spelling needs the same position.
        int s = stress >= 0 ? stress : stressedLetter(joined);
        out = writeStress(joined, s);
        // Added after the field is assigned, so a former spelling equal to the present one is
        // dropped.
        out_.addVariant(field, formerSpelling(joined, s));
    }

    const Six& presentEndings() const
    {
        return cls_ == Class::A ? PresentA : cls_ == Class::E ? PresentE : PresentI;
    }
    const Six& subjunctiveEndings() const { return cls_ == Class::A ? SubjunctiveA : SubjunctiveEI; }

    // conoc → conozc
    std::u16string withZ() const
    {
        // Puts the z before the final c: conoc- becomes conozc-. A stem that does not end in c is
        // left as it is.
        std::u16string s = plain_;
        if (!s.empty() && s.back() == u'c')
            s.insert(s.size() - 1, 1, u'z');
        return s;
    }

    void present()
    {
        // A list in the model covers all six persons and is copied as written, with no change of
        // spelling or accent.
        if (!m_.present.empty()) {
            auto forms = six(m_.present);
            for (int p = 0; p < 6; ++p)
                out_.field[std::size_t(Present + p)] = std::u16string(forms[std::size_t(p)]);
            return;
        }
        const Six& endings = presentEndings();
        for (int p = 0; p < 6; ++p) {
            if (p == 0 && !m_.firstPerson.empty()) {
                out_.field[Present] = std::u16string(m_.firstPerson);
            } else if (p == 0 && m_.insertsZ) {
                // Joined directly: in conozc- the c stands before o with the sound it should have,
                // and join() would turn it into another z.
                put(Present, withZ() + u"o");
            } else if (stemStressed(p)) {
                put(Present + p, join(stressed_.text, endings[std::size_t(p)], true), stressed_.stress);
            } else {
                put(Present + p, join(plain_, endings[std::size_t(p)], true));
            }
        }
    }

    void subjunctive()
    {
        if (!m_.subjunctive.empty()) {
            auto forms = six(m_.subjunctive);
            for (int p = 0; p < 6; ++p)
                out_.field[std::size_t(PresentSubjunctive + p)] = std::u16string(forms[std::size_t(p)]);
            return;
        }
        const Six& endings = subjunctiveEndings();
        // A stem that serves all six persons, looked for in order: the model's own, the one with
        // z, then the yo form. It stays empty when none applies.
        std::u16string fromYo;
        if (!m_.subjunctiveStem.empty()) {
            fromYo = m_.subjunctiveStem;
        } else if (m_.insertsZ) {
            fromYo = withZ();
        } else {
            // The model may give yo alone or as the first word of a full present. The view stays
            // good after six() returns, as it points into the model's text.
            std::u16string_view yo = m_.firstPerson.empty() && !m_.present.empty() ? six(m_.present)[0] : m_.firstPerson;
            // Only a yo form in -o gives a stem: tengo leaves teng-, while forms like soy or doy
            // leave `fromYo` empty and the person's usual stem is used.
            if (!yo.empty() && yo.back() == u'o')
                fromYo = yo.substr(0, yo.size() - 1);
        }
        for (int p = 0; p < 6; ++p) {
            std::u16string_view ending = endings[std::size_t(p)];
            // The consonant is already right in such a stem, so `keepSound` is false; with it,
            // teng- before a would come out as tenj-. Without such a stem, nosotros and vosotros
            // take the y of InsertY (construyamos) or the raised stem (durmamos).
            if (!fromYo.empty())
                put(PresentSubjunctive + p, join(fromYo, ending, false));
            else if (stemStressed(p))
                put(PresentSubjunctive + p, join(stressed_.text, ending, true), stressed_.stress);
            else if (m_.change == StemChange::InsertY)
                put(PresentSubjunctive + p, join(stressed_.text, ending, true));
            else
                put(PresentSubjunctive + p, join(raised_, ending, true));
        }
    }

    void imperfect()
    {
        if (!m_.imperfect.empty()) {
            auto forms = six(m_.imperfect);
            for (int p = 0; p < 6; ++p)
                out_.field[std::size_t(Imperfect + p)] = std::u16string(forms[std::size_t(p)]);
            return;
        }
        const Six& endings = cls_ == Class::A ? ImperfectA : ImperfectEI;
        for (int p = 0; p < 6; ++p)
            put(Imperfect + p, join(plain_, endings[std::size_t(p)], true));
    }

    void future()
    {
        // The infinitive loses its accent because the endings carry the stress: oír gives oiré.
        // The conditional uses the same stem.
        std::u16string stem = m_.futureStem.empty() ? withoutAccents(verb_) : std::u16string(m_.futureStem);
        for (int p = 0; p < 6; ++p) {
            out_.field[std::size_t(Future + p)] = stem + std::u16string(FutureEndings[std::size_t(p)]);
            out_.field[std::size_t(Conditional + p)] = stem + std::u16string(ConditionalEndings[std::size_t(p)]);
        }
    }

    void preterite()
    {
        if (!m_.preterite.empty()) {
            auto forms = six(m_.preterite);
            for (int p = 0; p < 6; ++p)
                out_.field[std::size_t(Preterite + p)] = std::u16string(forms[std::size_t(p)]);
            return;
        }
        if (!m_.strongStem.empty()) {
            std::u16string stem(m_.strongStem);
            for (int p = 0; p < 6; ++p) {
                // A fresh copy for each person, so that the z of hizo does not spread to the
                // persons after it.
                std::u16string s = stem;
                std::u16string_view ending = StrongEndings[std::size_t(p)];
                if (p == 5 && s.back() == u'j')
                    ending = u"eron"; // dijeron, trajeron
                if (p == 2 && s.back() == u'c')
                    s.back() = u'z'; // hizo
                out_.field[std::size_t(Preterite + p)] = s + std::u16string(ending);
            }
            return;
        }
        const Six& endings = cls_ == Class::A ? PreteriteA : PreteriteEI;
        for (int p = 0; p < 6; ++p) {
            // Only él and ellos have endings in a diphthong, so only they use the raised stem:
            // pidió and pidieron beside pedí.
            const std::u16string& stem = (p == 2 || p == 5) ? raised_ : plain_;
            put(Preterite + p, join(stem, endings[std::size_t(p)], true));
        }
    }

    // From the preterite's ellos form: tuvie-ron → tuvie-ra, tuvié-ramos.
    void imperfectSubjunctive()
    {
        const std::u16string& they = out_.field[Preterite + 5];
        std::u16string base = endsWith(they, u"ron") ? they.substr(0, they.size() - 3) : they;
        for (int p = 0; p < 6; ++p) {
            std::u16string s = base + std::u16string(RaEndings[std::size_t(p)]);
            // nosotros is stressed on the vowel before -ramos, the last letter of `base`, and as
            // the third syllable from the end it needs a written accent.
            if (p == 3 && !base.empty())
                s[base.size() - 1] = accented(s[base.size() - 1]);
            out_.field[std::size_t(ImperfectSubjunctive + p)] = s;
        }
    }

    void nonFinite()
    {
        if (!m_.participle.empty())
            out_.field[PastParticiple] = std::u16string(m_.participle);
        else
            put(PastParticiple, join(plain_, cls_ == Class::A ? u"ado" : u"ido", false));
        // The gerund uses the raised stem (durmiendo) while the participle above keeps the plain
        // one (dormido). join() still turns the i into y after a vowel, as in leyendo.
        if (!m_.gerund.empty())
            out_.field[PresentParticiple] = std::u16string(m_.gerund);
        else
            put(PresentParticiple, join(raised_, cls_ == Class::A ? u"ando" : u"iendo", false));
    }

    // Brings the variants along, so a spelling accepted for the source is accepted here too. The
    // field goes first, because addVariant compares each variant with it.
    void copy(int to, int from)
    {
        out_.field[std::size_t(to)] = out_.field[std::size_t(from)];
        for (const auto& v : out_.variants[std::size_t(from)])
            out_.addVariant(to, v);
    }

    void imperative()
    {
        // There is no imperative for yo, so its slot stays blank. The other slots read the present
        // and the subjunctive, which must be complete by now.
        out_.field[Imperative].clear();
        if (!m_.imperativeTu.empty())
            out_.field[Imperative + 1] = std::u16string(m_.imperativeTu);
        else
            copy(Imperative + 1, Present + 2);
        copy(Imperative + 2, PresentSubjunctive + 2);
        if (!m_.imperativeNosotros.empty())
            out_.field[Imperative + 3] = std::u16string(m_.imperativeNosotros);
        else
            copy(Imperative + 3, PresentSubjunctive + 3);
        // hablad, comed, vivid, oíd
        out_.field[Imperative + 4] = std::u16string(verb_.substr(0, verb_.size() - 1)) + u"d";
        copy(Imperative + 5, PresentSubjunctive + 5);
    }

    // The tenses the verb does not have: nothing to give, nothing to accept.
    void leaveOutMissing()
    {
        std::u16string_view list = m_.missing;
        while (!list.empty()) {
            while (!list.empty() && list.front() == u' ')
                list.remove_prefix(1);
            std::size_t end = std::min(list.find(u' '), list.size());
            std::u16string_view tense = list.substr(0, end);
            list.remove_prefix(end);
            // Only these three names are known; for any other `first` is -1 and the loop below
            // does not run.
            int first = tense == u"fut" ? Future : tense == u"cond" ? Conditional : tense == u"imp" ? Imperative : -1;
            for (int p = 0; first >= 0 && p < 6; ++p) {
                out_.field[std::size_t(first + p)].clear();
                out_.variants[std::size_t(first + p)].clear();
            }
        }
    }

    void modelVariants()
    {
        // The list holds items of the form slot=form, parted by spaces. An item without an equals
        // sign or with an unknown slot is passed over.
        std::u16string_view list = m_.variants;
        while (!list.empty()) {
            while (!list.empty() && list.front() == u' ')
                list.remove_prefix(1);
            std::size_t end = std::min(list.find(u' '), list.size());
            std::u16string_view item = list.substr(0, end);
            list.remove_prefix(end);
            std::size_t eq = item.find(u'=');
            if (eq == std::u16string_view::npos)
                continue;
            int field = slotField(item.substr(0, eq));
            if (field < 0)
                continue;
            out_.addVariant(field, std::u16string(item.substr(eq + 1)));
            // The imperative takes the variants of the forms it repeats.
            if (field == Present + 2 && m_.imperativeTu.empty())
                out_.addVariant(Imperative + 1, std::u16string(item.substr(eq + 1)));
            if (field == PresentSubjunctive + 2 || field == PresentSubjunctive + 5 ||
                (field == PresentSubjunctive + 3 && m_.imperativeNosotros.empty()))
                out_.addVariant(field - PresentSubjunctive + Imperative, std::u16string(item.substr(eq + 1)));
        }
    }

    const VerbModel& m_;
    std::u16string_view verb_;
    Forms& out_;
    Class cls_;
    // The infinitive without its last two letters; the other two stems are derived from it.
    std::u16string plain_;
    Stem stressed_;
    std::u16string raised_;
};

} // namespace

void Inflector::inflect(const VerbModel& model, std::u16string_view verb, Forms& out)
{
    Builder(model, verb, out).run();
    // The first run's forms stay the main ones; the second stem only adds to the variants.
    if (model.alsoChange) {
        // The other standard stem: its forms are accepted where they differ.
        VerbModel other = model;
        other.change = *model.alsoChange;
        other.alsoChange.reset();
        // Emptied because the first run has already added the model's variants to `out`.
        other.variants = {};
        Forms alternative;
        Builder(other, verb, alternative).run();
        // Every field is offered, since addVariant ignores the blanks and the forms both stems
        // have in common.
        for (std::size_t i = 0; i < alternative.field.size(); ++i)
            out.addVariant(int(i), alternative.field[i]);
    }
}

} // namespace conjugation
