// The drill-only tenses against Apertium's Spanish data, for verbs of every
// model: the compound tenses as the oracle's haber and the oracle's
// participle (it makes no compound forms itself), and the imperfect
// subjunctive in -se as its analyser lists it (its generator gives the -ra
// forms only, under the same tag). Apertium is used here only.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "conjugation/Conjugator.h"

namespace {

using support::utf16;
using support::utf8;

// One verb or more of each of the engine's models, the reflexive kind too.
const char* const Verbs =
    "hablar comer vivir ser ir estar haber dar ver prever saber caber poder querer poner componer tener "
    "mantener venir convenir salir valer hacer deshacer satisfacer decir predecir bendecir traer atraer caer "
    "oír andar asir conducir traducir escribir describir abrir cubrir descubrir romper imprimir volver devolver "
    "resolver morir freír reír sonreír proveer raer yacer roer pensar entender empezar sentir preferir contar "
    "mover dormir pedir servir seguir elegir jugar adquirir enviar continuar reunir prohibir conocer lucir "
    "construir huir argüir leer creer poseer tañer bullir gruñir teñir zambullir buscar pagar llegar averiguar "
    "atestiguar vencer coger dirigir "
    "distinguir delinquir almorzar colgar cocer lavarse levantarse irse";

// The oracle keeps the ending's unstressed i after ñ and ll (gruñiese, zambulliese), which the
// spelling absorbs (gruñese, zambullese), as its -ra forms do (reviewed in OracleTest.cpp).
bool absorbedIDifference(const std::string& ours, const std::string& theirs)
{
    // An i is put after the last ñ or ll of our form and the result must equal the oracle's
    // exactly. For "gruñese" the ñ is found at byte 3 and takes two bytes in UTF-8, so the i goes
    // in at byte 5 and gives "gruñiese". Any further difference makes the match fail.
    for (const std::string before : {"ñ", "ll"}) {
        std::size_t at = ours.rfind(before);
        if (at != std::string::npos && ours.substr(0, at + before.size()) + "i" + ours.substr(at + before.size()) == theirs)
            return true;
    }
    return false;
}

// The order counts: a verb is filed under the first of these categories for which the generator
// gives a participle.
const char* const Categories[] = {"vblex", "vbser", "vbhaver", "vbmod"};
// The index is the person from 0 to 5, the same order as in the engine's forms and in the table of
// pronouns further down.
const char* const Persons[6] = {"<p1><sg>", "<p2><sg>", "<p3><sg>", "<p1><pl>", "<p2><pl>", "<p3><pl>"};
// haber's tense in the oracle's tags for each compound tense, in the drill-only order.
const char* const Auxiliary[7] = {"pri", "pii", "ifi", "fti", "cni", "prs", "pis"};

using oracleshell::lines;
using oracleshell::onPath;
using oracleshell::run;
using oracleshell::shellQuoted;

// Splits one generator answer into its forms, which are separated by slashes: "a/b" gives two. A
// set is used because the comparison only asks whether our form is among them.
std::set<std::string> alternatives(const std::string& answer)
{
    std::set<std::string> out;
    // lt-proc marks a request it can't generate with a leading #. Such an answer gives an empty
    // set, which the callers read as "the oracle doesn't have this".
    if (answer.empty() || answer[0] == '#')
        return out;
    std::istringstream in(answer);
    for (std::string form; std::getline(in, form, '/');)
        out.insert(form);
    return out;
}

bool endsWith(const std::string& s, const std::string& tail)
{
    // The size is tested first because the unsigned subtraction would wrap round for a string
    // shorter than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class DrillOnlyOracleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A variable that is set but empty counts as unset, so the path fixed at build time is
        // used then too.
        const char* env = std::getenv("TAVORIN_APERTIUM_GENERATOR");
        generator_ = env && *env ? env : APERTIUM_SPANISH_GENERATOR;
        const char* envA = std::getenv("TAVORIN_APERTIUM_ANALYSER");
        analyser_ = envA && *envA ? envA : APERTIUM_SPANISH_ANALYSER;
        // The process number keeps test processes that run at the same time out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() / ("tavorin-drill-oracle-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // googletest calls this after a failed ASSERT in the test body as well, so the files don't
    // stay behind.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // One lt-proc -g run: each request's answer, in order.
    std::vector<std::string> generate(const std::vector<std::string>& requests)
    {
        const auto in = dir_ / "requests";
        const auto out = dir_ / "answers";
        {
            // The inner block closes the stream, which writes out its buffer before lt-proc reads
            // the file.
            std::ofstream f(in);
            for (const std::string& r : requests)
                f << '^' << r << "$\n";
        }
        EXPECT_EQ(run("lt-proc -g " + shellQuoted(generator_) + " < " + shellQuoted(in) + " > " + shellQuoted(out)), 0);
        std::vector<std::string> answers = lines(out);
        // An ASSERT can't be used in a function that returns a value, so a wrong count is only
        // recorded here. The resize then cuts the list or pads it with empty answers, and callers
        // can index it by request without running past the end.
        EXPECT_EQ(answers.size(), requests.size());
        answers.resize(requests.size());
        return answers;
    }

    std::string generator_;
    std::string analyser_;
    std::filesystem::path dir_;
};

TEST_F(DrillOnlyOracleTest, AgreesWithApertiumForVerbsOfEveryModel)
{
    // Missing data fails the test instead of skipping it, so a machine without the packages can't
    // pass unnoticed.
    ASSERT_TRUE(std::filesystem::exists(generator_) && std::filesystem::exists(analyser_) && onPath("lt-proc") &&
                onPath("lt-paradigm"))
        << "Apertium's Spanish data is missing (" << generator_ << ", " << analyser_ << ", lt-proc, lt-paradigm): "
        << "install the Debian packages apertium-eng-spa, lttoolbox and lttoolbox-dev, as script/setup does.";

    // The verbs as the oracle files them: a reflexive verb under its base, each under the category it has.
    struct Verb {
        std::string given;    // as the drill would hold it: lavarse
        std::string lemma;    // as the oracle knows it: lavar
        std::string category; // vblex ...
        std::set<std::string> participles;
    };
    std::vector<Verb> verbs;
    {
        std::istringstream in(Verbs);
        for (std::string v; in >> v;) {
            // The two letters of the pronoun are cut off: lavarse becomes lavar, irse becomes ir.
            // Whether a verb is reflexive is later read from given and lemma being unequal.
            std::string lemma = endsWith(v, "se") && v != "ser" ? v.substr(0, v.size() - 2) : v;
            verbs.push_back({v, lemma, "", {}});
        }
    }
    // Each verb is asked for in all four categories, as it isn't known yet which one the oracle
    // uses. The participle serves as the probe because the compound tenses need it anyway.
    std::vector<std::string> requests;
    for (const Verb& v : verbs)
        for (const char* c : Categories)
            requests.push_back(v.lemma + "<" + c + "><pp><m><sg>");
    std::vector<std::string> answers = generate(requests);
    std::size_t k = 0;
    std::vector<std::string> unknown;
    for (Verb& v : verbs)
        for (const char* c : Categories) {
            // The answers are matched to the requests by position alone, so these loops must be
            // nested like the ones that built the requests, and k must advance even for a verb
            // whose category is already found.
            std::set<std::string> forms = alternatives(answers[k++]);
            if (v.category.empty() && !forms.empty()) {
                v.category = c;
                v.participles = forms;
            }
        }
    // Verbs the oracle doesn't know are dropped but remembered, and the report at the end names
    // them.
    std::erase_if(verbs, [&](const Verb& v) {
        if (v.category.empty())
            unknown.push_back(v.given);
        return v.category.empty();
    });
    // Without a lower bound, a broken oracle that knows hardly any verb would leave little to
    // compare and the test would pass.
    ASSERT_GE(verbs.size(), 80u) << "the oracle knows far fewer of the verbs than expected";

    // haber's forms, from the generator.
    std::vector<std::string> haberRequests;
    // Seven tenses of six persons give 42 requests, so the forms for tense t and person p are
    // found at t * 6 + p.
    for (const char* t : Auxiliary)
        for (const char* p : Persons)
            haberRequests.push_back(std::string("haber<vbhaver><") + t + ">" + p);
    std::vector<std::string> haberAnswers = generate(haberRequests);
    std::vector<std::set<std::string>> haber;
    for (const std::string& a : haberAnswers) {
        haber.push_back(alternatives(a));
        // An empty set here would leave nothing to compare with later, and the message for a
        // difference takes the first of the oracle's forms.
        ASSERT_FALSE(haber.back().empty()) << "the oracle has no form of haber for " << a;
    }

    // Every imperfect subjunctive the analyser holds; the -se ones are kept.
    const auto patterns = dir_ / "patterns";
    {
        // Again the block closes the file before the tool reads it. The text of each pattern is
        // also the key by which the forms are looked up later, so the two must be built alike.
        std::ofstream f(patterns);
        for (const Verb& v : verbs)
            for (const char* p : Persons)
                f << v.lemma << "<" << v.category << "><pis>" << p << "\n";
    }
    const auto listing = dir_ / "listing";
    ASSERT_EQ(run("lt-paradigm -a " + shellQuoted(analyser_) + " " + shellQuoted(patterns) + " > " + shellQuoted(listing)), 0);
    std::map<std::string, std::set<std::string>> seForms; // "lemma<cat><pis><p1><sg>" → forms
    for (const std::string& line : lines(listing)) {
        // A line is split at its last colon into the analysis, which becomes the key, and the
        // form.
        std::size_t colon = line.rfind(':');
        if (colon == std::string::npos)
            continue;
        std::string form = line.substr(colon + 1);
        // These are the -se endings of the six persons, the first and third singular sharing one.
        // They tell "hablase" from "hablara", which comes under the same tag and is left out.
        for (const char* tail : {"se", "ses", "semos", "seis", "sen"})
            if (endsWith(form, tail)) {
                seForms[line.substr(0, colon)].insert(form);
                break;
            }
    }

    conjugation::Conjugator cj;
    int compared = 0;
    std::ostringstream differences;
    int variant = 0;
    int reviewed = 0;
    for (const Verb& v : verbs) {
        // The verb is conjugated as given, with its -se, so the engine has to put in the pronouns
        // itself. For the oracle's side they are added below.
        const conjugation::Conjugation c = cj.conjugate(utf16(v.given));
        // The list runs tense by tense with six persons each: indexes 0 to 41 are the compound
        // tenses and 42 to 47 the imperfect subjunctive in -se.
        const auto forms = cj.drillOnlyForms(c);
        const std::string participle = utf8(c.field(vocabulary::field::PastParticiple));
        bool reflexive = v.given != v.lemma;
        static const char* const Pronouns[6] = {"me ", "te ", "se ", "nos ", "os ", "se "};
        for (int t = 0; t < 7; ++t)
            for (int p = 0; p < 6; ++p) {
                const std::string ours = utf8(forms[std::size_t(t * 6 + p)]);
                std::set<std::string> theirs;
                // Every form of haber is combined with every participle, since the oracle may give
                // several of either. For lavarse a combination reads "me " + "he" + " " +
                // "lavado", and our form need only equal one of them.
                for (const std::string& aux : haber[std::size_t(t * 6 + p)])
                    for (const std::string& pp : v.participles)
                        theirs.insert((reflexive ? Pronouns[p] : "") + aux + " " + pp);
                ++compared;
                if (theirs.count(ours))
                    continue;
                // The other participle a check accepts (imprimido beside impreso) agrees too.
                const std::string aux = ours.substr(0, ours.size() - participle.size());
                // What is left in aux after cutting the participle off keeps the pronoun and the
                // blank: "he impreso" loses 7 bytes and leaves "he ". Each accepted variant is put
                // in its place and looked up again.
                const auto& others = c.forms.variants[vocabulary::field::PastParticiple];
                if (std::any_of(others.begin(), others.end(), [&](const std::u16string& o) { return theirs.count(aux + utf8(o)); })) {
                    ++variant;
                    continue;
                }
                // The drill-only tenses are numbered from 8 in the message, so t = 0 is printed as
                // 8 and the last compound tense as 14. The -se forms below are 15.
                differences << "  " << v.given << " tense " << 8 + t << " person " << p + 1 << ": engine " << ours
                                << ", oracle " << *theirs.begin() << "\n";
            }
        for (int p = 0; p < 6; ++p) {
            const std::string ours = utf8(forms[std::size_t(42 + p)]);
            // The category in the key is the one found by the participle probe, just as in the
            // pattern file.
            const auto it = seForms.find(v.lemma + "<" + v.category + "><pis>" + Persons[p]);
            ASSERT_NE(it, seForms.end()) << "the oracle lists no -se form of " << v.lemma;
            std::set<std::string> theirs;
            for (const std::string& f : it->second)
                theirs.insert((reflexive ? Pronouns[p] : "") + f);
            ++compared;
            // This comes before the plain comparison, so a form whose only difference is the
            // absorbed i is counted as reviewed and never reported.
            if (std::any_of(theirs.begin(), theirs.end(), [&](const std::string& f) { return absorbedIDifference(ours, f); })) {
                ++reviewed;
                continue;
            }
            if (!theirs.count(ours))
                differences << "  " << v.given << " tense 15 person " << p + 1 << ": engine " << ours << ", oracle "
                            << *theirs.begin() << "\n";
        }
    }
    std::string missing;
    for (const std::string& u : unknown)
        missing += " " + u;
    // The counts are printed even when the test passes, so a rise in tolerated differences or in
    // unknown verbs can be seen.
    std::printf("Apertium oracle, drill-only tenses: %zu verbs, %d forms compared, %d agreeing by the participle a "
                "check also accepts, %d the oracle's i after ñ/ll; not in the oracle:%s\n",
                verbs.size(), compared, variant, reviewed, missing.c_str());
    // Differences are collected over all the verbs and reported together, so one run shows the
    // whole list instead of stopping at the first.
    EXPECT_TRUE(differences.str().empty()) << "differences from the oracle:\n" << differences.str();
}

} // namespace
