// The engine against an outside reference: Debian's Apertium Spanish data
// (apertium-eng-spa, whose eng-spa direction generates Spanish). Every verb
// its dictionary holds is generated in one lt-proc run, for the
// participle, the gerund and the card's eight tenses, and compared with
// the engine's forms. A form agrees when the oracle gives the engine's
// form or one of the variants a check accepts; every other difference
// must be in the reviewed table below, with the reason the engine is
// right. Apertium is used here only, never by the program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OracleShell.h"
#include "support/Utf8.h"
#include "conjugation/CardLayout.h"
#include "conjugation/Conjugator.h"

namespace {

using support::utf16;
using support::utf8;
namespace layout = conjugation::layout;

// --- The reviewed differences ---------------------------------------------

constexpr const char* BeforeE = "c→qu, g→gu, z→c and gu→gü before e keep the consonant's sound (trunque, abogue, "
                                "señalice, atestigüe); the oracle writes trunce, aboge, señalize, atestigue";
// Each of these texts is one reason, which the rows of ReviewedDifferences share; several rows may
// name the same one with different slots.
constexpr const char* Typo = "the oracle's typing error (acertemo, bendijistesis, durmaís)";
constexpr const char* Regular = "a verb with a stem change that the oracle conjugates as regular; the academy gives "
                                "truena, trueco, sueldo, acuesto, almuerzo, asiento, acreciento, desaliento, abniego";
constexpr const char* AccentN = "a word stressed on its last syllable that ends in n takes the accent: advén, "
                                "antepón, prevén, provén";
constexpr const char* Uis = "construís has two syllables and ends in s, stressed on the last: it keeps the accent "
                            "(only monosyllables such as huis lost it in 2010)";
constexpr const char* Hiatus = "a stressed i or u beside a strong vowel is written with its accent: ahíjo, crío, "
                               "espío, rehúso, enraízo, homogeneízo";
constexpr const char* Swapped = "the oracle swaps the nosotros and vosotros present subjunctive";
constexpr const char* UnstressedStem = "the stem changes only where the stress falls on it: gobernamos, "
                                       "demostramos, manifestemos, avergoncemos";
constexpr const char* AfterEnye = "an unstressed i after ñ or ll is absorbed: tiñó, tiñendo, gruñeron, zambulló";
constexpr const char* Anunciar = "conjugated like anunciar, the stress on the stem's last vowel but one: espacio, "
                                 "disocio, comisario";
constexpr const char* Vosotros = "stressed endings keep their accent: contáis, quebráis, quebrábamos, quebráramos";
constexpr const char* RaisteHiatus = "raíste, corroíste: a stressed i after a strong vowel takes the accent, as in leíste";
constexpr const char* Monosyllable = "dais is one syllable and takes no accent";
constexpr const char* Erguir = "the preterite closes the vowel as the gerund and the subjunctive do: irguió, "
                               "irguieron (the oracle itself gives irguiendo, irguiera)";
constexpr const char* Esparcir = "an -ir verb: esparces, esparce, esparcís, esparcen";
constexpr const char* Estar = "estate belongs to estarse; estar's tú form is está";
constexpr const char* Raising = "e→ie verbs in -ir close the e to i in the nosotros and vosotros subjunctive: "
                                "hirvamos, hirváis";
constexpr const char* Inmiscuir = "conjugated like construir, as the academy gives it: inmiscuyo, inmiscuyó";
constexpr const char* Predecir = "the academy gives predice for tú, not predi";
constexpr const char* Rehacer = "rehíce, rehízo: a stressed i after e takes the accent even across the h";
constexpr const char* Rehuir = "rehúyo (a hiatus across the h) and rehuís (two syllables, stressed on the last)";
constexpr const char* Torcer = "o→ue where the stem is stressed, none in nosotros: tuerces, torzamos";
constexpr const char* Pudrir = "the academy gives podrido as the participle of pudrir, whatever the infinitive's spelling";
constexpr const char* Verter = "an -er verb: vertemos, verteré; the oracle mixes in the forms of vertir";

// One row stands for every pairing of its slots with its verbs. Both lists are split at blanks, so
// neither a slot name nor a verb may contain one.
struct Reviewed {
    const char* reason;
    const char* slots; // slot names, or the groups below
    const char16_t* verbs;
};

// The row for quebrar, with pres5, impf4 and ra4, covers three forms. A covered pair excuses
// whatever the oracle gives at that field, so a row should name the narrowest slots that fit. If
// two rows cover the same verb and field, the later one replaces the earlier.
const Reviewed ReviewedDifferences[] = {
    {BeforeE, "before-e", u"abogar africanizar aguar amigar animalizar apalancar atestiguar bogar mortificar señalizar truncar"},
    {Typo, "subj4", u"acertar desconcertar despertar"},
    {Typo, "pret5", u"bendecir maldecir"},
    {Typo, "subj5", u"dormir"},
    {Regular, "stressed", u"abnegar acostar acrecentar almorzar asentar desalentar soldar trocar tronar"},
    {AccentN, "imp2", u"advenir anteponer prevenir provenir"},
    {Uis, "pres5", u"afluir atribuir concluir constituir construir contribuir destruir diluir disminuir distribuir "
                   u"excluir incluir influir instruir obstruir prostituir reconstruir redistribuir retribuir sustituir"},
    {Hiatus, "stressed", u"ahijar amnistiar ansiar criar desairar descafeinar enraizar espiar homogeneizar rehusar"},
    {Swapped, "subj4 subj5", u"arrendar encomendar enmendar recomendar remendar"},
    {UnstressedStem, "pres4 subj4", u"avergonzar"},
    {UnstressedStem, "subj4", u"concernir manifestar"},
    {UnstressedStem, "pres4", u"demostrar gobernar"},
    {AfterEnye, "unstressed-i", u"bruñir ceñir gañir gruñir plañir reñir teñir zambullir"},
    {Anunciar, "stressed", u"comisariar disociar espaciar"},
    {Vosotros, "pres5", u"contar descontar"},
    {Vosotros, "pres5 impf4 ra4", u"quebrar"},
    {RaisteHiatus, "pret2", u"corroer raer"},
    {Monosyllable, "pres5", u"dar"},
    {Erguir, "pret3 pret6", u"erguir"},
    {Esparcir, "pres2 pres3 pres5 pres6", u"esparcir"},
    {Estar, "imp2", u"estar"},
    {Raising, "subj4 subj5 imp4", u"hervir"},
    {Inmiscuir, "stressed unstressed-i subj4 subj5 imp4", u"inmiscuir"},
    {Predecir, "imp2", u"predecir"},
    {Rehacer, "pret1 pret3", u"rehacer"},
    {Rehuir, "stressed pres5", u"rehuir"},
    {Torcer, "pres2 pres3 pres6 subj4", u"retorcer torcer"},
    {Pudrir, "pp", u"pudrir"},
    {Verter, "pres4 pres5 fut1 fut2 fut3 fut4 fut5 fut6 cond1 cond2 cond3 cond4 cond5 cond6 imp5", u"verter"},
};

// --- Tags, slots and fields -----------------------------------------------

const char* const Tenses[8] = {"pri", "pii", "fti", "prs", "pis", "cni", "ifi", "imp"};
// Index t means the same tense here as in Tenses: pres with pri, ra with pis, pret with ifi. Both
// arrays must keep the order of the card's tenses, because 6 * t is the distance from
// layout::Present to a tense's first field.
const char* const SlotTenses[8] = {"pres", "impf", "fut", "subj", "ra", "cond", "pret", "imp"};
const char* const Persons[6] = {"<p1><sg>", "<p2><sg>", "<p3><sg>", "<p1><pl>", "<p2><pl>", "<p3><pl>"};

// The oracle's tags for each of the card's fields.
std::map<int, std::string> fieldTags()
{
    std::map<int, std::string> out{{layout::PastParticiple, "<pp><m><sg>"}, {layout::PresentParticiple, "<ger>"}};
    for (int t = 0; t < 8; ++t)
        for (int p = 0; p < 6; ++p) {
            // A tense takes six consecutive fields, one for each person. With t = 3 and p = 4 the
            // field is Present + 22 and its tag <prs><p2><pl>, which the table calls subj5.
            int field = layout::Present + 6 * t + p;
            // A field that isRuleField turns down gets no tag, so it is neither requested from the
            // oracle nor compared.
            if (layout::isRuleField(field))
                out[field] = std::string("<") + Tenses[t] + ">" + Persons[p];
        }
    return out;
}

// Turns a row's slots into field numbers. A slot is a group name, pp, ger, or a tense name
// followed by a person from 1 to 6. A name that matches none of these adds nothing and raises no
// error: its differences then show up as not reviewed.
std::set<int> slotFields(const std::string& slots)
{
    // The groups follow Spanish spelling and stress. The imperatives listed under before-e are
    // those that share their form with the present subjunctive, and unstressed-i holds the endings
    // that begin with ie or ió, such as -iendo, -ieron and -iera.
    static const std::map<std::string, std::vector<std::string>> groups = {
        {"stressed", {"pres1", "pres2", "pres3", "pres6", "subj1", "subj2", "subj3", "subj6", "imp2", "imp3", "imp6"}},
        {"before-e", {"pret1", "subj1", "subj2", "subj3", "subj4", "subj5", "subj6", "imp3", "imp4", "imp6"}},
        {"unstressed-i", {"ger", "pret3", "pret6", "ra1", "ra2", "ra3", "ra4", "ra5", "ra6"}},
    };
    std::set<int> out;
    std::istringstream in(slots);
    for (std::string slot; in >> slot;) {
        auto g = groups.find(slot);
        // A slot that is not a group stands for itself, so both kinds go through the same loop
        // below.
        std::vector<std::string> names = g == groups.end() ? std::vector<std::string>{slot} : g->second;
        for (const std::string& name : names) {
            if (name == "pp") {
                out.insert(layout::PastParticiple);
                continue;
            }
            if (name == "ger") {
                out.insert(layout::PresentParticiple);
                continue;
            }
            for (int t = 0; t < 8; ++t) {
                std::string tense = SlotTenses[t];
                // The length test is needed because imp is also the beginning of impf: without it
                // impf4 would add an imperative field as well. The last character gives the
                // person, counted from 1 in the name and from 0 in the field: subj4 becomes
                // Present + 18 + 3.
                if (name.size() == tense.size() + 1 && name.compare(0, tense.size(), tense) == 0)
                    out.insert(layout::Present + 6 * t + (name.back() - '1'));
            }
        }
    }
    return out;
}

// --- Running the oracle -----------------------------------------------------

using oracleshell::lines;
using oracleshell::onPath;
using oracleshell::run;
using oracleshell::shellQuoted;

// The size is tested first because the subtraction is unsigned and would wrap around when s is
// shorter than the tail.
bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The comparison is by UTF-8 bytes, so the í of oír or reír does not match a plain i, and that
// ending needs a test of its own.
bool isInfinitive(const std::string& verb)
{
    return verb == "ir" || endsWith(verb, "ar") || endsWith(verb, "er") || endsWith(verb, "ir") || endsWith(verb, "ír");
}

// Finds the generator file and gives the test a scratch directory for the patterns, listing,
// requests and answers that pass between it and the tools.
class OracleTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* env = std::getenv("TAVORIN_APERTIUM_GENERATOR");
        // A variable that is set but empty counts as not set, and the path fixed at build time is
        // used.
        generator_ = env && *env ? env : APERTIUM_SPANISH_GENERATOR;
        // The process number keeps test programs running at the same time out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() / ("tavorin-oracle-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // Runs after a failed ASSERT in the test too, so the intermediate files do not outlive a
    // failing run.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string generator_;
    std::filesystem::path dir_;
};

TEST_F(OracleTest, AgreesWithApertiumOnEveryVerbItHolds)
{
    // Missing tools fail the test rather than skip it, so a machine without Apertium cannot report
    // agreement.
    ASSERT_TRUE(std::filesystem::exists(generator_) && onPath("lt-proc") && onPath("lt-paradigm"))
        << "Apertium's Spanish generator is missing (" << generator_ << ", lt-proc, lt-paradigm): install the Debian "
        << "packages apertium-eng-spa, lttoolbox and lttoolbox-dev, as script/setup does.";

    // 1. The verbs: every lemma with an infinitive, under each verb category.
    const auto patterns = dir_ / "patterns";
    {
        // The stream lives in its own block so that it is closed, and its text is in the file,
        // before lt-paradigm reads it. The requests below are written in the same way.
        std::ofstream out(patterns);
        for (const char* category : {"vblex", "vbser", "vbhaver", "vbmod"}) {
            out << "*<" << category << "><inf>\n";
            out << "*<" << category << "><pron><inf>\n";
        }
    }
    const auto listing = dir_ / "listing";
    ASSERT_EQ(run("lt-paradigm " + shellQuoted(generator_) + " " + shellQuoted(patterns) + " > " + shellQuoted(listing)), 0);
    // lemma plus its category tags, as they go before the form's tags
    std::vector<std::pair<std::string, std::string>> entries;
    int notInfinitive = 0;
    for (const std::string& line : lines(listing)) {
        // The lemma is what stands before the first tag, and the category tags run from there up
        // to <inf>. A line beginning bañarse<vblex><pron><inf> gives bañarse and <vblex><pron>.
        // Lines with no lemma or no <inf> are passed over.
        std::size_t lt = line.find('<');
        std::size_t inf = line.find("<inf>");
        if (lt == std::string::npos || inf == std::string::npos || lt == 0)
            continue;
        std::string lemma = line.substr(0, lt);
        std::string tags = line.substr(lt, inf - lt);
        bool pronominal = tags.find("<pron>") != std::string::npos;
        // The -se is taken off only to test the ending. The entry keeps the whole lemma, since the
        // request to lt-proc has to name it as the dictionary does.
        std::string verb = pronominal && endsWith(lemma, "se") ? lemma.substr(0, lemma.size() - 2) : lemma;
        if (!isInfinitive(verb)) {
            ++notInfinitive; // "hay", the impersonal form, is listed as a lemma of its own
            continue;
        }
        entries.emplace_back(lemma, tags);
    }
    // std::unique removes only neighbouring duplicates, hence the sort. From here on the order of
    // entries must not change, because the answers are matched to it by position.
    std::sort(entries.begin(), entries.end());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    // Without a lower bound, an empty or cut-off listing would leave little to compare and the
    // test could still pass.
    ASSERT_GT(entries.size(), 2000u) << "the oracle's dictionary lists far fewer verbs than expected";

    // 2. Every form of every verb in one lt-proc run, one request a line.
    const std::map<int, std::string> tags = fieldTags();
    const auto requests = dir_ / "requests";
    const auto answers = dir_ / "answers";
    {
        // Entries form the outer loop and tags the inner one. The loop that reads the answers must
        // nest the same way, since an answer is matched to its request by line number alone.
        std::ofstream out(requests);
        for (const auto& [lemma, category] : entries)
            for (const auto& [field, tag] : tags)
                out << '^' << lemma << category << tag << "$\n";
    }
    ASSERT_EQ(run("lt-proc -g " + shellQuoted(generator_) + " < " + shellQuoted(requests) + " > " + shellQuoted(answers)), 0);
    std::vector<std::string> answer = lines(answers);
    // One line too many or too few would shift every later answer to the wrong verb or field, so
    // the test stops here instead of reporting false differences.
    ASSERT_EQ(answer.size(), entries.size() * tags.size()) << "lt-proc answered a different number of lines";

    // The oracle's forms by verb (a pronominal lemma's forms are those of the plain verb) and field.
    std::map<std::string, std::map<int, std::set<std::string>>> oracle;
    std::size_t k = 0;
    for (const auto& [lemma, category] : entries) {
        bool pronominal = category.find("<pron>") != std::string::npos;
        // bañarse and bañar both fill oracle["bañar"]. Where the dictionary holds both, their
        // forms for a field are joined in one set, and agreeing with either is enough.
        std::string verb = pronominal ? lemma.substr(0, lemma.size() - 2) : lemma;
        for (const auto& [field, tag] : tags) {
            // The index moves on before the answer is examined, so a skipped answer still uses up
            // its line.
            const std::string& a = answer[k++];
            if (a.empty() || a[0] == '#')
                continue; // a form the oracle does not have (haber's imperative)
            // lt-proc separates alternative forms with a slash; each becomes an accepted form of
            // its own.
            std::istringstream in(a);
            for (std::string form; std::getline(in, form, '/');)
                oracle[verb][field].insert(form);
        }
    }

    // 3. The engine against it.
    std::map<std::pair<std::u16string, int>, const Reviewed*> reviewed;
    // Spreads the table into a map keyed by verb and field. The verbs are turned into UTF-8
    // because the string stream splits bytes at blanks, then back into UTF-16 to match the key
    // used in the comparison.
    for (const Reviewed& r : ReviewedDifferences) {
        std::set<int> fields = slotFields(r.slots);
        std::u16string_view list = r.verbs;
        std::istringstream in(utf8(list));
        for (std::string verb; in >> verb;)
            for (int f : fields)
                reviewed[{utf16(verb), f}] = &r;
    }
    conjugation::Conjugator cj;
    // Each compared form ends in exactly one of four counts: exact, variant, accounted or
    // unreviewedCount.
    std::size_t compared = 0, exact = 0, variant = 0, accounted = 0;
    std::set<std::pair<std::u16string, int>> used;
    std::ostringstream unreviewed;
    int unreviewedCount = 0;
    for (const auto& [verb, fields] : oracle) {
        std::u16string v = utf16(verb);
        conjugation::Conjugation c = cj.conjugate(v);
        // A verb the engine does not conjugate ends the whole comparison here, before any totals
        // are printed.
        ASSERT_TRUE(c.conjugated()) << verb;
        for (const auto& [field, forms] : fields) {
            ++compared;
            const std::string ours = utf8(c.field(field));
            // The engine's own form is tried first, then its variants, and the table last. A
            // reviewed pair is therefore marked as used only when the two sides really differ.
            if (forms.count(ours)) {
                ++exact;
                continue;
            }
            const auto& variants = c.forms.variants[std::size_t(field)];
            if (std::any_of(variants.begin(), variants.end(), [&](const std::u16string& s) { return forms.count(utf8(s)) > 0; })) {
                ++variant;
                continue;
            }
            if (reviewed.count({v, field})) {
                ++accounted;
                used.insert({v, field});
                continue;
            }
            std::string theirs;
            for (const std::string& f : forms)
                theirs += (theirs.empty() ? "" : "/") + f;
            // The counter goes up for every difference, but only the first 200 are written out, so
            // a broad failure keeps a readable message and a true total.
            if (++unreviewedCount <= 200)
                unreviewed << "  " << verb << " field " << field << ": engine " << ours << ", oracle " << theirs << "\n";
        }
    }

    // Only reviewed pairs enter used, so the subtraction cannot wrap. A stale pair is printed for
    // whoever maintains the table and does not fail the test.
    std::size_t stale = reviewed.size() - used.size();
    auto percent = [&](std::size_t n) { return 100.0 * double(n) / double(compared); };
    std::printf("Apertium oracle: %zu verbs (%d lemmas not an infinitive left out), %zu forms compared\n",
                oracle.size(), notInfinitive, compared);
    std::printf("  agreeing: %zu (%.3f%%): %zu the engine's own form, %zu an accepted variant (rió for rio ...)\n",
                exact + variant, percent(exact + variant), exact, variant);
    std::printf("  reviewed differences: %zu (%.3f%%), the oracle's own errors, in %zu reviewed groups\n", accounted,
                percent(accounted), std::size(ReviewedDifferences));
    std::printf("  not reviewed: %d; reviewed entries the oracle no longer differs on: %zu\n", unreviewedCount, stale);

    EXPECT_EQ(unreviewedCount, 0) << "differences from the oracle that nobody reviewed:\n" << unreviewed.str();
    // This also catches a run in which nothing was compared: the percentage is then 0/0, which is
    // not a number, and the comparison fails although no difference was counted.
    EXPECT_GE(percent(exact + variant + accounted), 100.0);
}

} // namespace
