/*
 * Works back from finished conjugations to the rules that made them. Conjugator::explain
 * conjugates the verb and hands the result to an Explainer, which sets the real forms beside those
 * of conjugateRegularly and uses the verb's model to name whatever differs. Steps are appended in
 * reading order: stem, ending, spelling, accent, pronoun. The compound tenses and the -se
 * subjunctive are then put together from steps already made for the participle and the -ra forms,
 * so the card's fields must be explained first. reasonOf joins the steps that are not regular into
 * one line.
 */
#include "Explanation.h"

#include <algorithm>

#include "CardLayout.h"
#include "Conjugator.h"
#include "ModelTable.h"
#include "Orthography.h"
#include "vocabulary/Names.h"

namespace conjugation {
namespace {

using namespace layout;
using namespace orthography;
using std::u16string;
using std::u16string_view;

// The size test comes first because s.size() - tail.size() is unsigned and would wrap for a word
// shorter than the tail.
bool endsWith(u16string_view s, u16string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool contains(u16string_view s, u16string_view part) { return s.find(part) != u16string_view::npos; }

// Lower-cases without the locale: plain A to Z by offset, then the accented vowels, ü and ñ one by
// one. Any other character comes back unchanged.
char16_t small(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c - u'A' + u'a');
    switch (c) {
    case u'Á': return u'á';
    case u'É': return u'é';
    case u'Í': return u'í';
    case u'Ó': return u'ó';
    case u'Ú': return u'ú';
    case u'Ü': return u'ü';
    case u'Ñ': return u'ñ';
    default: return c;
    }
}

enum class Class { A, E, I };

using Six = std::array<u16string_view, 6>;
// The regular endings, to name the one a form takes.
constexpr Six PresentEnd[3] = {{u"o", u"as", u"a", u"amos", u"áis", u"an"},
                               {u"o", u"es", u"e", u"emos", u"éis", u"en"},
                               {u"o", u"es", u"e", u"imos", u"ís", u"en"}};
// The -er and -ir rows are equal here and in several tables below; they are written twice so that
// a class index works without a special case.
constexpr Six ImperfectEnd[3] = {{u"aba", u"abas", u"aba", u"ábamos", u"abais", u"aban"},
                                 {u"ía", u"ías", u"ía", u"íamos", u"íais", u"ían"},
                                 {u"ía", u"ías", u"ía", u"íamos", u"íais", u"ían"}};
// The vowels cross over: -ar verbs take e, the other two classes take a. That is what brings a
// stem's last consonant before a new vowel and calls for spellingSteps.
constexpr Six SubjunctiveEnd[3] = {{u"e", u"es", u"e", u"emos", u"éis", u"en"},
                                   {u"a", u"as", u"a", u"amos", u"áis", u"an"},
                                   {u"a", u"as", u"a", u"amos", u"áis", u"an"}};
// These endings hold the class vowel (habl-ara, com-iera) because they are shown against the
// infinitive's stem.
constexpr Six RaEnd[3] = {{u"ara", u"aras", u"ara", u"áramos", u"arais", u"aran"},
                          {u"iera", u"ieras", u"iera", u"iéramos", u"ierais", u"ieran"},
                          {u"iera", u"ieras", u"iera", u"iéramos", u"ierais", u"ieran"}};
constexpr Six PreteriteEnd[3] = {{u"é", u"aste", u"ó", u"amos", u"asteis", u"aron"},
                                 {u"í", u"iste", u"ió", u"imos", u"isteis", u"ieron"},
                                 {u"í", u"iste", u"ió", u"imos", u"isteis", u"ieron"}};
// One row does for all classes, since the future and the conditional are added to the whole
// infinitive or to a stem of the model's.
constexpr Six FutureEnd = {u"é", u"ás", u"á", u"emos", u"éis", u"án"};
constexpr Six ConditionalEnd = {u"ía", u"ías", u"ía", u"íamos", u"íais", u"ían"};

// Persons count from 0, so 3 and 4 are nosotros and vosotros, whose endings carry the stress.
constexpr bool stemStressed(int person) { return person <= 2 || person == 5; }

// An empty result tells stemChange that there is no vowel change to name; WeakStressed never gets
// here because stemChange words it itself. Each text must end in its closing bracket, since
// stemChange inserts notes just before the last character.
u16string_view changeText(StemChange change)
{
    switch (change) {
    case StemChange::EtoIE: return u"語幹母音 e→ie（強勢のある音節）";
    case StemChange::OtoUE: return u"語幹母音 o→ue（強勢のある音節）";
    case StemChange::EtoI: return u"語幹母音 e→i（強勢のある音節）";
    case StemChange::UtoUE: return u"語幹母音 u→ue（強勢のある音節）";
    case StemChange::ItoIE: return u"語幹母音 i→ie（強勢のある音節）";
    case StemChange::InsertY: return u"語幹に y を挿入（o・a・e の前）";
    default: return {};
    }
}

// What the engine knows of one verb, to say how each of its forms came about.
class Explainer {
public:
    // `given` is kept by reference and must outlive the Explainer. `verb` must be in lower case
    // and without -se, because its class and stem are read from its last two letters.
    Explainer(const Conjugator& engine, const Conjugation& given, u16string verb)
        : verb_(std::move(verb)), given_(given)
    {
        // Reflexive forms carry a pronoun and would nearly all differ from the regular ones, so
        // the bare verb is conjugated again for the comparison. Otherwise the given forms serve as
        // they are.
        base_ = given.reflexive ? engine.conjugate(verb_) : given;
        regular_ = engine.conjugateRegularly(verb_);
        choice_ = ModelTable::instance().find(verb_);
        model_ = choice_.model;
        // Whatever ends in neither -ar nor -er counts as -ir, which takes in verbs in -ír such as
        // oír.
        cls_ = endsWith(verb_, u"ar") ? Class::A : endsWith(verb_, u"er") ? Class::E : Class::I;
        stem_ = verb_.substr(0, verb_.size() - 2);
        // Both parts are needed: a head to name and letters of the verb in front of it. Irregular
        // stems are then labelled as the root's forms.
        derived_ = !model_->head.empty() && choice_.prefixLength > 0;
    }

    // Answers the forms that do not exist first and returns, so the helpers that follow run only
    // where there is a form to explain. The pronoun comes last because its step tells what
    // happened to the finished bare form.
    std::vector<RuleStep> steps(int field) const
    {
        std::vector<RuleStep> out;
        const u16string& form = given_.field(field);
        // Tested before the empty form: the imperative's yo is blank too, and would otherwise be
        // put down to a gap in this verb.
        if (field == Imperative) {
            out.push_back({RuleKind::Missing, u"命令法に yo の形はない"});
            return out;
        }
        // The wording turns on the model: one that lists missing tenses makes the verb defective,
        // any other gets the neutral sentence.
        if (form.empty()) {
            out.push_back({RuleKind::Missing, model_->missing.empty() ? u16string(u"この動詞にはこの形がない")
                                                                      : u"欠如動詞：" + verb_ + u" にはこの時制の形がない"});
            return out;
        }
        baseSteps(field, out);
        accentSteps(field, out);
        // Present + 2 is the él form; hay is a further use of it, so the note is added to the
        // form's steps and replaces none of them.
        if (verb_ == u"haber" && field == Present + 2)
            out.push_back({RuleKind::Impersonal, u"「…がある」の無人称の用法では hay（Hay un libro.）"});
        if (given_.reflexive)
            pronounSteps(field, out);
        return out;
    }

    const Conjugation& base() const { return base_; }

private:
    int classIndex() const { return int(cls_); }

    // The regular ending a field takes, and the stem it goes on.
    u16string_view ending(int field) const
    {
        int c = classIndex();
        if (field == PastParticiple)
            return cls_ == Class::A ? u"ado" : u"ido";
        if (field == PresentParticiple)
            return cls_ == Class::A ? u"ando" : u"iendo";
        int t = vocabulary::tenseOf(field), p = vocabulary::personOf(field);
        switch (t) {
        case vocabulary::tense::Present: return PresentEnd[c][std::size_t(p)];
        case vocabulary::tense::Imperfect: return ImperfectEnd[c][std::size_t(p)];
        case vocabulary::tense::Future: return FutureEnd[std::size_t(p)];
        case vocabulary::tense::PresentSubjunctive: return SubjunctiveEnd[c][std::size_t(p)];
        case vocabulary::tense::ImperfectSubjunctive: return RaEnd[c][std::size_t(p)];
        case vocabulary::tense::Conditional: return ConditionalEnd[std::size_t(p)];
        case vocabulary::tense::Preterite: return PreteriteEnd[c][std::size_t(p)];
        default:
            // The imperative borrows its endings: tú has that of the present's él (habl-a),
            // vosotros the -d that stands for the infinitive's -r, and the others those of the
            // subjunctive (habl-e).
            if (p == 1)
                return PresentEnd[c][2];
            if (p == 4)
                return u"d";
            return SubjunctiveEnd[c][std::size_t(p)];
        }
    }

    // The two tenses are kept together because they share one stem. Each range covers six persons
    // from its first field.
    bool futureLike(int field) const
    {
        return (field >= Future && field < Future + 6) || (field >= Conditional && field < Conditional + 6);
    }

    // The two kinds used here also act as a signal: baseSteps looks for them in `out` and then
    // leaves out the spelling steps.
    void irregular(std::vector<RuleStep>& out, u16string text) const
    {
        if (derived_)
            out.push_back({RuleKind::RootForms, u"語根 -" + u16string(model_->head) + u" の形：" + text});
        else
            out.push_back({RuleKind::IrregularStem, std::move(text)});
    }

    // The stem the model gives a field, when it is not the regular one;
    // false when the field's stem is the regular one.
    bool modelStem(int field, std::vector<RuleStep>& out, bool& whole, bool& strong) const
    {
        // The tests in each tense follow the order in which Inflector's Builder picks its source,
        // so the step names the one that won; change both together. `whole` says the form is given
        // entire and has no ending to show, `strong` that it takes the strong preterite endings.
        // Both are only ever set to true, so the caller must start them as false.
        const VerbModel& m = *model_;
        const u16string& form = base_.field(field);
        // A model's stem belongs to the root, so a derived verb puts its own opening letters
        // before it: man- and tuv- give mantuv-. For other verbs this is empty.
        const u16string prefix = verb_.substr(0, derived_ ? choice_.prefixLength : 0);
        // Makes the same choice as raised() in the Inflector: o closes to u when the model's
        // change is o→ue, and otherwise e closes to i.
        auto raisedText = [&] {
            return m.change == StemChange::OtoUE ? u16string(u"語幹母音 o→u（語尾に強勢、二重母音か a が続く）")
                                                 : u16string(u"語幹母音 e→i（語尾に強勢、二重母音か a が続く）");
        };
        // No test of the model is needed: baseSteps asks only about forms that differ from the
        // regular one, and a participle that differs is named whole.
        if (field == PastParticiple) {
            whole = true;
            irregular(out, u"不規則な過去分詞 " + form);
            return true;
        }
        if (field == PresentParticiple) {
            // A gerund of the model's own goes before raising. Without one, raising explains forms
            // such as durmiendo, which still show their regular ending.
            if (!m.gerund.empty()) {
                whole = true;
                irregular(out, u"不規則な現在分詞 " + form);
            } else if (m.raises) {
                out.push_back({RuleKind::ChangedStem, raisedText()});
            } else {
                return false;
            }
            return true;
        }
        if (futureLike(field)) {
            if (m.futureStem.empty())
                return false;
            irregular(out, u"不規則な未来語幹 " + prefix + u16string(m.futureStem) + u"-");
            return true;
        }
        int t = vocabulary::tenseOf(field), p = vocabulary::personOf(field);
        switch (t) {
        case vocabulary::tense::Present:
            if (!m.present.empty()) {
                whole = true;
                irregular(out, u"不規則形 " + form);
            } else if (p == 0 && !m.firstPerson.empty()) {
                whole = true;
                irregular(out, u"1 人称単数の不規則形 " + form);
            } else if (p == 0 && m.insertsZ) {
                out.push_back({RuleKind::ChangedStem, u"c→zc（o・a の前）"});
            } else if (stemStressed(p)) {
                // stemChange may find no change to name, so its answer is passed on and not taken
                // as true.
                return stemChange(out, form);
            } else {
                return false;
            }
            return true;
        case vocabulary::tense::PresentSubjunctive:
            if (!m.subjunctive.empty()) {
                whole = true;
                irregular(out, u"不規則形 " + form);
            } else if (!m.subjunctiveStem.empty()) {
                irregular(out, u"接続法の不規則な語幹 " + prefix + u16string(m.subjunctiveStem) + u"-");
            } else if (m.insertsZ) {
                out.push_back({RuleKind::ChangedStem, u"c→zc（o・a の前）"});
            } else if (!m.firstPerson.empty() || !m.present.empty()) {
                // Takes the last letter off the yo form: tengo leaves teng-, the stem of tenga. It
                // is read from base_ and not from the model, so a derived verb shows its full
                // form, as in mantengo.
                const u16string& yo = base_.field(Present);
                irregular(out, u"直説法現在 yo の形 " + yo + u" からの語幹 " + yo.substr(0, yo.size() - 1) + u"-");
            } else if (stemStressed(p) || m.change == StemChange::InsertY) {
                // With InsertY all six persons come this way, as each subjunctive ending of an -ir
                // verb starts with a: construyamos has the y although its stem is unstressed.
                return stemChange(out, form);
            } else if (m.raises) {
                // What is left here is nosotros and vosotros of a verb that raises, as in
                // durmamos.
                out.push_back({RuleKind::ChangedStem, raisedText()});
            } else {
                return false;
            }
            return true;
        case vocabulary::tense::Imperfect:
            if (m.imperfect.empty())
                return false;
            whole = true;
            irregular(out, u"不規則形 " + form);
            return true;
        case vocabulary::tense::Preterite:
            if (!m.preterite.empty()) {
                whole = true;
                irregular(out, u"不規則形 " + form);
            } else if (!m.strongStem.empty()) {
                strong = true;
                irregular(out, u"不規則な語幹 " + prefix + u16string(m.strongStem) + u"-（点過去）");
            } else if ((p == 2 || p == 5) && m.raises) {
                // Only él and ellos raise, because their endings begin with a diphthong: durmió
                // and durmieron, but dormí and dormimos.
                out.push_back({RuleKind::ChangedStem, raisedText()});
            } else {
                return false;
            }
            return true;
        case vocabulary::tense::ImperfectSubjunctive: {
            // All six -ra forms are built on the preterite's ellos form, so whatever is irregular
            // there accounts for them, and the text quotes that form.
            const u16string& they = base_.field(Preterite + 5);
            if (!m.preterite.empty() || !m.strongStem.empty()) {
                irregular(out, u"不規則な語幹（点過去 " + they + u" から）");
            } else if (m.raises) {
                out.push_back({RuleKind::ChangedStem, raisedText() + u"（点過去 " + they + u" から）"});
            } else {
                return false;
            }
            return true;
        }
        default: // the imperative
            if (p == 1 && !m.imperativeTu.empty()) {
                whole = true;
                irregular(out, u"命令法 tú の不規則形 " + form);
                return true;
            }
            if (p == 3 && !m.imperativeNosotros.empty()) {
                whole = true;
                irregular(out, u"命令法 nosotros の不規則形 " + form);
                return true;
            }
            // The vosotros form is made from the infinitive even for irregular verbs, so no model
            // stem can apply.
            if (p == 4)
                return false;
            {
                // The form this one repeats: tú takes Present + 2, the others the same person of
                // the subjunctive.
                int from = p == 1 ? Present + 2 : PresentSubjunctive + p;
                out.push_back({RuleKind::Ending,
                               p == 1 ? u16string(u"直説法現在 3 人称単数と同じ形") : u16string(u"接続法現在と同じ形"),
                               true});
                if (base_.field(from) == regular_.field(from))
                    return false;
                // Explains the source form in place of this one. It goes only one level deep,
                // since `from` is a present or subjunctive field and neither of those cases calls
                // modelStem again.
                return modelStem(from, out, whole, strong);
            }
        }
    }

    // Names the model's vowel change and returns false when it has none. `form` is read only to
    // pick the note on spelling.
    bool stemChange(std::vector<RuleStep>& out, const u16string& form) const
    {
        const VerbModel& m = *model_;
        if (m.change == StemChange::WeakStressed) {
            // The last i or u of the stem that is heard: not the u of gu/qu.
            char16_t v = u'i';
            for (std::size_t i = stem_.size(); i-- > 0;) {
                // A u after g or q is passed over only when another stem letter follows it; one
                // that closes the stem stands before the ending and is heard. So reun- gives u and
                // envi- gives i.
                bool silent = stem_[i] == u'u' && i > 0 && (stem_[i - 1] == u'q' || stem_[i - 1] == u'g') &&
                              i + 1 < stem_.size();
                if ((stem_[i] == u'i' || stem_[i] == u'u') && !silent) {
                    v = stem_[i];
                    break;
                }
            }
            out.push_back({RuleKind::ChangedStem,
                           u"語幹の弱母音 " + u16string(1, v) + u" に強勢（二重母音にならない）"});
            return true;
        }
        u16string_view text = changeText(m.change);
        if (text.empty())
            return false;
        // Notes go in at size() - 1, before the closing bracket. They cover yerro from errar,
        // huelo from oler and avergüenzo from avergonzar.
        u16string line(text);
        // The diphthong is written otherwise where it opens the word or follows g.
        if (m.change == StemChange::EtoIE && stem_.front() == u'e' && form.starts_with(u"ye"))
            line.insert(line.size() - 1, u"。語頭では ye と書く");
        else if (m.change == StemChange::OtoUE && stem_.front() == u'o' && form.starts_with(u"hue"))
            line.insert(line.size() - 1, u"。語頭では hue と書く");
        else if (m.change == StemChange::OtoUE && contains(form, u"güe"))
            line.insert(line.size() - 1, u"。g の後では güe と書く");
        out.push_back({RuleKind::ChangedStem, std::move(line)});
        return true;
    }

    // Compares the form with the regular one. If they are equal, it gives the regular stem and
    // ending; if not, modelStem names the cause, and the two early returns take the differences it
    // has no name for.
    void baseSteps(int field, std::vector<RuleStep>& out) const
    {
        const u16string& form = base_.field(field);
        const u16string& rule = regular_.field(field);
        u16string_view end = ending(field);
        bool whole = false, strong = false;
        // The order in the condition matters: modelStem appends steps, so it must not run for a
        // form that is already regular.
        bool own = form != rule && modelStem(field, out, whole, strong);
        // Here the two forms have the same letters and differ only in accents, so stem and ending
        // still count as regular and the missing accent is the one step that reaches the reason.
        if (form != rule && !own && model_->diphthongOverH && withoutAccents(form) == withoutAccents(rule)) {
            out.push_back({RuleKind::RegularStem, u"規則的な語幹 " + stem_ + u"-", true});
            out.push_back({RuleKind::Ending, u"語尾 -" + u16string(end), true});
            out.push_back({RuleKind::WrittenAccent, u"h をはさんだ母音が二重母音になるので強勢符号なし（分立ではない）"});
            return;
        }
        if (form != rule && !own) {
            // The model changed it in a way the steps above do not name.
            irregular(out, u"不規則形 " + form + u"（規則では " + rule + u"）");
            return;
        }
        // These steps carry the regular flag, so they show in the list but not in the reason. The
        // vosotros imperative is tested before the other imperatives because it comes from the
        // infinitive and not from the subjunctive. The future drops the infinitive's accent, as in
        // oír and oiré.
        if (!own) {
            if (field == Imperative + 4)
                out.push_back({RuleKind::RegularStem, u"不定詞の -r を -d に", true});
            else if (futureLike(field))
                out.push_back({RuleKind::RegularStem, u"不定詞 " + withoutAccents(verb_) + u" に語尾を付ける", true});
            else if (field == Imperative + 1)
                out.push_back({RuleKind::Ending, u"直説法現在 3 人称単数と同じ形", true});
            else if (field > Imperative)
                out.push_back({RuleKind::Ending, u"接続法現在と同じ形", true});
            else
                out.push_back({RuleKind::RegularStem, u"規則的な語幹 " + stem_ + u"-", true});
        }
        // A form given whole was never split into stem and ending, so neither an ending nor a
        // spelling change can be told of it.
        if (whole)
            return;
        // yo and él have the unaccented -e and -o (tuve, tuvo) where the regular endings are
        // stressed, so these two steps go into the reason. The other persons get a step that is
        // left out of it.
        if (strong) {
            int p = vocabulary::personOf(field);
            u16string_view e = p == 0 ? u"e" : p == 2 ? u"o" : u"";
            if (!e.empty())
                out.push_back({RuleKind::Ending, u"強変化の語尾 -" + u16string(e) + u"（強勢は語幹に、強勢符号なし）"});
            else
                out.push_back({RuleKind::Ending, u"強変化の点過去の語尾", true});
        } else if (field != Imperative + 4 && field < Imperative) {
            out.push_back({RuleKind::Ending, u"語尾 -" + u16string(end), true});
        }
        // A stem the model gives is written as it is used (conduzca, not a c→z).
        bool given = std::any_of(out.begin(), out.end(), [](const RuleStep& s) {
            return s.kind == RuleKind::IrregularStem || s.kind == RuleKind::RootForms;
        });
        // A vowel change does not rule out a spelling change: juegue has both u→ue and g→gu.
        if (!given)
            spellingSteps(field, form, end, out);
    }

    // The spelling that keeps the stem's consonant, or the y between vowels.
    void spellingSteps(int field, const u16string& form, u16string_view end, std::vector<RuleStep>& out) const
    {
        // Imperatives only name the form they repeat, and future endings follow the infinitive's
        // r, so no stem consonant meets a new vowel there. The empty stem, that of ir, must leave
        // before the calls to back().
        if (field >= Imperative || futureLike(field) || stem_.empty())
            return;
        auto add = [&](u16string_view text) { out.push_back({RuleKind::SoundSpelling, u16string(text)}); };
        // The accent is taken off so that é counts as e: buscar has the ending -é in the
        // preterite's yo, and busc- becomes busqu- in busqué.
        char16_t first = plain(end[0]);
        if (cls_ == Class::A && first == u'e') {
            if (endsWith(stem_, u"gu"))
                add(u"綴り字の変化 gu→gü（e の前で u を発音する）");
            else if (stem_.back() == u'c')
                add(u"綴り字の変化 c→qu（e の前で [k] の音を保つ）");
            else if (stem_.back() == u'g')
                add(u"綴り字の変化 g→gu（e の前で [g] の音を保つ）");
            else if (stem_.back() == u'z')
                add(u"綴り字の変化 z→c（e の前では c と書く）");
            return;
        }
        if (cls_ == Class::A)
            return;
        // The tests on `form` limit each step to forms where the letter did change: seguir has the
        // stem segu-, and sigo lacks gu, so gu→g is told. Verbs that insert z are left out because
        // c→zc already has its own step.
        if ((first == u'a' || first == u'o') && !model_->insertsZ) {
            if (endsWith(stem_, u"gu") && !contains(form, u"gu"))
                add(u"綴り字の変化 gu→g（a・o の前で [g] の音を保つ）");
            else if (endsWith(stem_, u"qu") && !contains(form, u"qu"))
                add(u"綴り字の変化 qu→c（a・o の前で [k] の音を保つ）");
            else if (stem_.back() == u'c' && contains(form, u"z"))
                add(u"綴り字の変化 c→z（a・o の前で [θ/s] の音を保つ）");
            else if (stem_.back() == u'g' && contains(form, u"j"))
                add(u"綴り字の変化 g→j（a・o の前で [x] の音を保つ）");
            return;
        }
        // True for -ió, -ieron, -iera and -iendo. Endings such as -í or -iste have no vowel after
        // the i and keep it.
        bool unstressedI = end[0] == u'i' && end.size() > 1 && isVowel(end[1]);
        if (!unstressedI)
            return;
        // After a vowel the i turns into y: le- and -ió give leyó. After ñ or ll it is absorbed:
        // bull- and -ió give bulló. The form is checked in both cases, so nothing is told of a
        // verb that keeps its i.
        char16_t last = stem_.back();
        if ((isStrong(last) || last == u'u' || last == u'ü') && contains(form, u"y") && !contains(stem_, u"y"))
            add(u"綴り字の変化 i→y（母音にはさまれた強勢のない i）");
        else if ((last == u'ñ' || endsWith(stem_, u"ll")) && !contains(form, u"ñi") && !contains(form, u"lli"))
            add(u"語尾の i が消える（ñ・ll の後）");
    }

    // Reads the bare form, so accents that come or go with an attached pronoun are left to
    // pronounSteps.
    void accentSteps(int field, std::vector<RuleStep>& out) const
    {
        const u16string& form = base_.field(field);
        // A stressed i/u beside a vowel that the regular ending does not bring.
        u16string_view end = field < Imperative ? ending(field) : u16string_view{};
        for (std::size_t i = 0; i < form.size(); ++i) {
            if (form[i] != u'í' && form[i] != u'ú')
                continue;
            // Counts the letters from the accent to the end, to see whether it lies inside the
            // regular ending. In comía that is 2, the length of -ía, so the accent belongs to the
            // ending and is passed over. In envío it is also 2, but the ending -o has 1, so the
            // accent is the stem's.
            std::size_t fromEnd = form.size() - i;
            bool endings = fromEnd <= end.size() && endsWith(form, end.substr(end.size() - fromEnd)) &&
                           end[end.size() - fromEnd] == form[i];
            if (endings)
                continue;
            auto vowelAt = [&](std::size_t k) { return k < form.size() && isVowel(form[k]); };
            // A silent h does not part two vowels, so the letter beyond it counts as a neighbour:
            // the í of prohíbo stands beside the o. An accent with no vowel near it gets no step.
            bool beside = (i > 0 && vowelAt(i - 1)) || vowelAt(i + 1) ||
                          (i > 1 && form[i - 1] == u'h' && vowelAt(i - 2)) ||
                          (i + 2 < form.size() && form[i + 1] == u'h' && vowelAt(i + 2));
            if (beside)
                out.push_back({RuleKind::WrittenAccent, u"強勢符号 " + u16string(1, form[i]) +
                                                            u"：隣の母音と別の音節（分立）であることを示す"});
            // A Spanish word has at most one written accent, so the search ends at the first one
            // that is not the ending's.
            break;
        }
        // The Inflector keeps the spelling from before 2010 as a variant. A variant with the same
        // letters but other accents therefore marks a one-syllable form such as rio, once rió.
        for (const u16string& v : base_.forms.variants[std::size_t(field)])
            if (v != form && withoutAccents(v) == withoutAccents(form) && isMonosyllable(form)) {
                out.push_back({RuleKind::WrittenAccent,
                               u"1 音節の語なので強勢符号なし（2010 年の正書法）。従来の " + v + u" も認められる"});
                break;
            }
    }

    // Finite forms have the pronoun in front and need one step. The gerund and the imperative have
    // it attached, which can also drop a consonant or move an accent.
    void pronounSteps(int field, std::vector<RuleStep>& out) const
    {
        static constexpr u16string_view Pronouns[6] = {u"me", u"te", u"se", u"nos", u"os", u"se"};
        // The participle takes no pronoun: in a compound tense it stands before haber, where
        // explain() adds the step.
        if (field == PastParticiple)
            return;
        const u16string& form = given_.field(field);
        const u16string& plainForm = base_.field(field);
        if (field != PresentParticiple && field < Imperative) {
            out.push_back({RuleKind::PronounPlace,
                           u"再帰代名詞 " + u16string(Pronouns[vocabulary::personOf(field)]) + u" を活用形の前に置く"});
            return;
        }
        u16string_view pronoun = field == PresentParticiple ? u"se" : Pronouns[vocabulary::personOf(field)];
        u16string text = u"再帰代名詞 " + u16string(pronoun) +
                         (field == PresentParticiple ? u16string(u" を現在分詞の後ろに付けて一語に書く")
                                                     : u16string(u" を肯定命令の後ろに付けて一語に書く"));
        // lavemos and nos give lavémonos, lavad and os give lavaos. The test for dos leaves out a
        // form that keeps its d, as idos does.
        if (pronoun == u"nos" && endsWith(plainForm, u"s"))
            text += u"（-s が落ちる：" + plainForm + u" + nos → " + form + u"）";
        else if (pronoun == u"os" && endsWith(plainForm, u"d") && !endsWith(form, u"dos"))
            text += u"（-d が落ちる：" + plainForm + u" + os → " + form + u"）";
        out.push_back({RuleKind::PronounPlace, std::move(text)});
        // Only the difference between the two counts matters, so a letter of the stem that plain()
        // alters cancels out.
        auto accents = [](u16string_view w) {
            return std::count_if(w.begin(), w.end(), [](char16_t c) { return plain(c) != c; });
        };
        // baña has no accent and báñate has one; está has one and estate has none. With equal
        // counts there is nothing to tell.
        if (accents(form) > accents(plainForm))
            out.push_back({RuleKind::WrittenAccent, u"代名詞が付いて語が長くなり、強勢の位置に強勢符号を付ける（" + form + u"）"});
        else if (accents(form) < accents(plainForm))
            out.push_back({RuleKind::WrittenAccent, u"代名詞が付いて語が長くなり、強勢符号が要らなくなる（" + form + u"）"});
    }

    u16string verb_;
    // Borrowed from the caller, pronouns included; pronounSteps compares it with base_.
    const Conjugation& given_;
    // The verb's forms without a pronoun, which all steps but the pronoun's are drawn from.
    Conjugation base_;
    // What the verb would be if it followed its class throughout; a field that differs from it
    // needs an explanation.
    Conjugation regular_;
    ModelChoice choice_;
    const VerbModel* model_ = nullptr;
    Class cls_ = Class::A;
    // The infinitive without its last two letters; empty for ir.
    u16string stem_;
    bool derived_ = false;
};

} // namespace

std::u16string reasonOf(const FormExplanation& form)
{
    u16string out;
    for (const RuleStep& step : form.steps) {
        // The flag is also set on regular stems and on steps that say a form equals another. A
        // wholly regular form therefore adds nothing and ends as 規則形, as does a form without
        // steps.
        if (step.regularEnding)
            continue;
        if (!out.empty())
            out += u"、";
        out += step.text;
    }
    return out.empty() ? u16string(u"規則形") : out;
}

Explanation Conjugator::explain(std::u16string_view infinitive) const
{
    Explanation out;
    Conjugation given = conjugate(infinitive);
    out.model = given.model;
    // The forms are filled in before the test below, so a caller gets them even when the verb
    // could not be conjugated and no steps follow.
    for (int i = 0; i < FieldCount; ++i)
        out.fields[std::size_t(i)].form = given.field(i);
    if (!given.conjugated())
        return out;
    out.conjugated = true;
    // Taken from the conjugation's own infinitive field and put in lower case, because the
    // Explainer compares its endings and the name haber with small letters.
    u16string verb;
    for (char16_t c : given.field(Infinitive))
        verb.push_back(small(c));
    // Cuts off -se, so lavarse becomes lavar and its class can be read from -ar.
    if (given.reflexive)
        verb.resize(verb.size() - 2);
    Explainer explainer(*this, given, verb);
    // Field 0 is passed over. Imperative is let in by name so that its yo slot gets the step
    // saying that no such form exists.
    for (int i = 1; i < FieldCount; ++i)
        if (isRuleField(i) || i == Imperative)
            out.fields[std::size_t(i)].steps = explainer.steps(i);

    auto drill = drillOnlyForms(given);
    // Indexed by t, the drill's tense. Tenses 0 to 6 are compound and name the tense of haber
    // here; 7 is the -se subjunctive and has no entry, so it must be handled before this array is
    // read.
    static constexpr int Auxiliary[7] = {Present, Imperfect, Preterite, Future, Conditional, PresentSubjunctive,
                                         ImperfectSubjunctive};
    static constexpr u16string_view Pronouns[6] = {u"me", u"te", u"se", u"nos", u"os", u"se"};
    // Worked out at the first call and shared by all later ones, as haber is the same for every
    // verb.
    static const Conjugation haber = conjugate(u"haber");
    // Refers into `out`, whose steps for the participle the loop above has already filled.
    const FormExplanation& participle = out.fields[PastParticiple];
    for (int t = 0; t < 8; ++t)
        for (int p = 0; p < 6; ++p) {
            FormExplanation& e = out.drillOnly[std::size_t(t * 6 + p)];
            e.form = drill[std::size_t(t * 6 + p)];
            // A form the verb lacks stays empty and gets no steps.
            if (e.form.empty())
                continue;
            if (t == 7) {
                const FormExplanation& ra = out.fields[std::size_t(ImperfectSubjunctive + p)];
                // The -se form shares everything with the -ra form but its ending, so stem, accent
                // and pronoun steps are copied and only the ending is told anew: hablara gives
                // hablase.
                for (const RuleStep& s : ra.steps)
                    if (s.kind != RuleKind::Ending)
                        e.steps.push_back(s);
                e.steps.push_back({RuleKind::Ending, u"ra 形 " + ra.form + u" の -ra を -se に", true});
                continue;
            }
            if (given.reflexive)
                e.steps.push_back({RuleKind::PronounPlace,
                                   u"再帰代名詞 " + u16string(Pronouns[p]) + u" を haber の前に置く"});
            e.steps.push_back({RuleKind::Compound,
                               u"haber の" + u16string(vocabulary::TenseNames[std::size_t(vocabulary::tenseOf(Auxiliary[t]))]) +
                                   u" " + haber.field(Auxiliary[t] + p) + u" ＋ 過去分詞 " + participle.form});
            // Of the participle only what is irregular is repeated, so he hablado shows just its
            // make-up while he dicho also names dicho.
            for (const RuleStep& s : participle.steps)
                if (!s.regularEnding && s.kind != RuleKind::PronounPlace)
                    e.steps.push_back(s);
        }
    return out;
}

} // namespace conjugation
