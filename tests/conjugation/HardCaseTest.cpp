// The hard cases: defective verbs, derived verbs, hiatus accents, the
// dictionary's conjugation notes, the Academy's regular models and the
// standard variants, one form a line in data/hard_cases.tsv with the work
// each comes from. Beside the Apertium oracle, which barely covers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/Utf8.h"
#include "conjugation/CardLayout.h"
#include "conjugation/Conjugator.h"

namespace {

using support::utf8;
namespace layout = conjugation::layout;

// One row of the file. The first five members follow the order of the columns, and readCases fills
// them by position, so neither can be rearranged alone. The line number is kept for the failure
// messages.
struct HardCase {
    std::string group, verb, slot, expected, source;
    int line = 0;
};

std::vector<HardCase> readCases()
{
    std::ifstream in(HARD_CASES_FILE);
    std::vector<HardCase> out;
    std::string text;
    // Counts every line, skipped ones included, so that the number reported is the one an editor
    // shows. A file that cannot be opened ends the loop at once and leaves the list empty.
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty() || text[0] == '#')
            continue;
        std::vector<std::string> cols;
        std::stringstream ss(text);
        // Splitting this way keeps an empty column in the middle but yields none after a final
        // tab, so a row whose last column is empty counts four and is reported below.
        for (std::string col; std::getline(ss, col, '\t');)
            cols.push_back(col);
        // A malformed row fails the test but does not end the reading, so the remaining cases are
        // still tried.
        if (cols.size() != 5)
            ADD_FAILURE() << "line " << line << ": five columns expected";
        else
            out.push_back({cols[0], cols[1], cols[2], cols[3], cols[4], line});
    }
    return out;
}

// "pres1" → the present's first person; -1 for what is not a field.
int fieldOf(const std::string& slot)
{
    if (slot == "pp")
        return layout::PastParticiple;
    if (slot == "ger")
        return layout::PresentParticiple;
    // Each name leads to the field of its tense's first person; the person is added at the end.
    static const std::map<std::string, int> tenses = {{"pres", layout::Present}, {"impf", layout::Imperfect},
        {"fut", layout::Future}, {"subj", layout::PresentSubjunctive}, {"ra", layout::ImperfectSubjunctive},
        {"cond", layout::Conditional}, {"pret", layout::Preterite}, {"imp", layout::Imperative}};
    // An empty slot must not reach substr and back below, and a single letter cannot hold both a
    // tense and a person.
    if (slot.size() < 2)
        return -1;
    auto it = tenses.find(slot.substr(0, slot.size() - 1));
    // Persons are written 1 to 6 and counted from 0: "pret3" gives Preterite + 2. Any other last
    // character falls outside 0 to 5 and is refused.
    int person = slot.back() - '1';
    if (it == tenses.end() || person < 0 || person > 5)
        return -1;
    return it->second + person;
}

// Splits "a|b" into the form the engine must give, which comes first, and the variants it must
// merely accept.
std::vector<std::string> alternatives(const std::string& expected)
{
    std::vector<std::string> out;
    std::stringstream ss(expected);
    for (std::string a; std::getline(ss, a, '|');)
        out.push_back(a);
    return out;
}

// What the engine gets wrong in a case, or "" when it is right.
std::string wrongIn(const conjugation::Conjugator& conjugator, const HardCase& c)
{
    conjugation::Conjugation verb = conjugator.conjugate(support::utf16(c.verb));
    if (!verb.conjugated())
        return "not conjugated";
    // "listed" asks whether the table knows the verb, not for a form. It has to be handled before
    // fieldOf, which would turn it down as an unknown slot.
    if (c.slot == "listed")
        return verb.regularByDefault ? "not in the model table" : "";
    int field = fieldOf(c.slot);
    if (field < 0)
        return "unknown slot";
    std::string given = utf8(verb.field(field));
    // A dash means the verb lacks the form, so only a blank is right. Tested before the splitting,
    // which would take the dash for a form.
    if (c.expected == "-")
        return given.empty() ? "" : "gives " + given + " for a form the verb does not have";
    std::vector<std::string> accepted = alternatives(c.expected);
    if (given != accepted.front())
        return "gives " + (given.empty() ? std::string("nothing") : given);
    const auto& variants = verb.forms.variants[std::size_t(field)];
    // Starts at 1 because the first alternative has been compared already; the order of the
    // variants does not matter.
    for (std::size_t i = 1; i < accepted.size(); ++i)
        if (std::none_of(variants.begin(), variants.end(), [&](const std::u16string& v) { return utf8(v) == accepted[i]; }))
            return "does not accept " + accepted[i];
    return "";
}

TEST(HardCaseTest, EveryCaseIsRight)
{
    std::vector<HardCase> cases = readCases();
    // Without this, a missing or empty file would pass with nothing tested.
    ASSERT_FALSE(cases.empty()) << HARD_CASES_FILE;
    conjugation::Conjugator conjugator;
    std::map<std::string, std::pair<int, int>> byGroup; // right, all
    for (const HardCase& c : cases) {
        std::string wrong = wrongIn(conjugator, c);
        auto& [right, all] = byGroup[c.group];
        ++all;
        if (wrong.empty())
            ++right;
        // Comparing the message itself with "" puts what went wrong into the failure, and the loop
        // goes on to the next case.
        EXPECT_EQ(wrong, "") << "line " << c.line << ": " << c.verb << " " << c.slot << " (" << c.expected
                             << "; " << c.source << ")";
    }
    for (const auto& [group, counts] : byGroup)
        std::cout << group << ": " << counts.first << "/" << counts.second << "\n";
}

TEST(HardCaseTest, EveryCaseNamesItsSource)
{
    for (const HardCase& c : readCases()) {
        EXPECT_FALSE(c.source.empty()) << "line " << c.line;
        EXPECT_TRUE(fieldOf(c.slot) >= 0 || c.slot == "listed") << "line " << c.line << ": " << c.slot;
    }
}

} // namespace

namespace {

// A card holding forms soler does not have: the check neither expects
// them nor calls what is stored there a difference.
TEST(HardCaseTest, CheckExpectsNoFormADefectiveVerbLacks)
{
    std::array<std::u16string, layout::FieldCount> stored{};
    stored[layout::Infinitive] = u"soler";
    stored[layout::Present] = u"suelo";
    stored[layout::Future] = u"soleré";
    stored[layout::Imperative + 1] = u"suele";
    conjugation::CardCheck check = conjugation::Conjugator().check(stored);
    using Verdict = conjugation::CardCheck::Verdict;
    EXPECT_EQ(check.verdicts[layout::Present], Verdict::Agrees);
    // All 18 fields of the three tenses, the two filled above as well as the blank ones, must stay
    // unchecked.
    for (int first : {layout::Future, layout::Conditional, layout::Imperative})
        for (int p = 0; p < 6; ++p)
            EXPECT_EQ(check.verdicts[std::size_t(first + p)], Verdict::NotChecked) << "field " << first + p;
    EXPECT_TRUE(check.differing().empty());
    // The ranges leave out exactly those tenses and rely on the order of the layout's fields.
    for (int i : check.notFilled())
        EXPECT_TRUE(i < layout::Future || (i >= layout::PresentSubjunctive && i < layout::Conditional) ||
                    (i >= layout::Preterite && i < layout::Imperative))
            << "field " << i;
}

} // namespace
