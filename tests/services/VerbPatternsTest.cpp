// Verbs by the pattern they inflect by, as the drill's choice offers them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "services/VerbPatterns.h"
#include "support/Utf8.h"

namespace {

using support::utf8;

// One row: a verb as it might be typed and the full list of keys it must give. The list is
// compared as a whole, so a missing key, an extra one or a different order each fail; an empty
// list says the text gives no pattern.
struct Case {
    const char16_t* verb;
    std::vector<std::string> keys; // in verbPatterns()'s order
};

// Three tests read this table. Between them its rows must reach the patterns that are not
// families, or EveryPatternHasAVerb fails: averiguar is the one row with spelling:gu-gue and
// delinquir the one with spelling:qu-c, so neither can go without a replacement. Some rows test
// the input itself, as the spaces and the capital of "  Hablar " do.
const Case Cases[] = {
    {u"pensar", {"stem:e-ie"}},
    {u"contar", {"stem:o-ue"}},
    {u"dormir", {"stem:o-ue"}},
    {u"pedir", {"stem:e-i"}},
    {u"sentir", {"stem:e-ie"}},
    {u"jugar", {"stem:u-ue", "spelling:g-gu"}},
    {u"adquirir", {"stem:i-ie"}},
    {u"enviar", {"stem:i-accent"}},
    {u"continuar", {"stem:u-accent"}},
    {u"reunir", {"stem:u-accent"}},
    {u"conocer", {"stem:zc"}},
    {u"construir", {"stem:y"}},
    {u"erguir", {"stem:e-ie", "stem:e-i", "spelling:gu-g"}},
    {u"empezar", {"stem:e-ie", "spelling:z-c"}},
    {u"colgar", {"stem:o-ue", "spelling:g-gu"}},
    {u"seguir", {"stem:e-i", "spelling:gu-g"}},
    {u"elegir", {"stem:e-i", "spelling:g-j"}},
    {u"cocer", {"stem:o-ue", "spelling:c-z"}},
    {u"buscar", {"spelling:c-qu"}},
    {u"pagar", {"spelling:g-gu"}},
    {u"alcanzar", {"spelling:z-c"}},
    {u"averiguar", {"spelling:gu-gue"}},
    {u"vencer", {"spelling:c-z"}},
    {u"coger", {"spelling:g-j"}},
    {u"delinquir", {"spelling:qu-c"}},
    {u"leer", {"spelling:i-y"}},
    {u"tañer", {"spelling:i-absorbed"}},
    {u"gruñir", {"spelling:i-absorbed"}},
    {u"reír", {"stem:e-i"}},
    {u"escribir", {"participle"}},
    {u"describir", {"participle"}},
    {u"abrir", {"participle"}},
    {u"volver", {"stem:o-ue", "participle"}},
    {u"devolver", {"stem:o-ue", "participle"}},
    {u"tener", {"stem:e-ie", "family:tener"}},
    {u"mantener", {"stem:e-ie", "family:tener"}},
    {u"poner", {"participle", "family:poner"}},
    {u"componer", {"participle", "family:poner"}},
    {u"hacer", {"participle", "family:hacer"}},
    {u"satisfacer", {"participle", "family:hacer"}},
    {u"decir", {"stem:e-i", "participle", "family:decir"}},
    {u"predecir", {"stem:e-i", "participle", "family:decir"}},
    {u"bendecir", {"stem:e-i", "family:decir"}},
    {u"caer", {"family:caer"}},
    {u"raer", {"family:caer"}},
    {u"oír", {"family:oír"}},
    {u"conducir", {"family:conducir"}},
    {u"traducir", {"family:conducir"}},
    {u"ver", {"participle", "family:ver", "irregular"}},
    {u"prever", {"participle", "family:ver"}},
    {u"ser", {"irregular"}},
    {u"ir", {"irregular"}},
    {u"estar", {"irregular"}},
    {u"haber", {"irregular"}},
    {u"dar", {"irregular"}},
    {u"hablar", {"regular"}},
    {u"comer", {"regular"}},
    {u"vivir", {"regular"}},
    {u"tuitear", {"regular"}},
    {u"lavarse", {"regular"}},
    {u"  Hablar ", {"regular"}},
    {u"acostarse", {"stem:o-ue"}},
    {u"irse", {"irregular"}},
    {u"", {}},
    {u"casa", {}},
    {u"x1ar", {}},
};

class PatternsOfTest : public testing::TestWithParam<Case> {};

TEST_P(PatternsOfTest, GivesTheVerbsKeys)
{
    const Case& c = GetParam();
    // The verb goes into the message because the test's name ends in the row's index, which says
    // little by itself.
    EXPECT_EQ(services::patternsOf(c.verb), c.keys) << utf8(c.verb);
}

INSTANTIATE_TEST_SUITE_P(Verbs, PatternsOfTest, testing::ValuesIn(Cases));

TEST(VerbPatternsTest, ListsEveryPatternOnceInTheChoiceOrder)
{
    const auto& patterns = services::verbPatterns();
    // patternBits() gives each pattern the bit of its position in this list, in a 64-bit word, so
    // a 65th pattern would have no bit.
    ASSERT_LE(patterns.size(), 64u);
    std::set<std::string> keys;
    for (const auto& p : patterns) {
        EXPECT_TRUE(keys.insert(p.key).second) << p.key;
        EXPECT_FALSE(p.label.empty()) << p.key;
    }
    // Gives a key's position in the list. It uses EXPECT_NE because the ASSERT macros return
    // without a value and can't stand in a lambda that returns one.
    auto at = [&](const std::string& key) {
        auto it = std::find_if(patterns.begin(), patterns.end(), [&](const auto& p) { return p.key == key; });
        EXPECT_NE(it, patterns.end()) << key;
        return it - patterns.begin();
    };
    EXPECT_EQ(utf8(patterns[std::size_t(at("stem:e-ie"))].label), "語幹母音変化 e→ie");
    EXPECT_EQ(utf8(patterns[std::size_t(at("family:tener"))].label), "tener 型");
    EXPECT_EQ(utf8(patterns[std::size_t(at("irregular"))].label), "不規則動詞");
    EXPECT_EQ(utf8(patterns[std::size_t(at("regular"))].label), "規則動詞のみ");
    EXPECT_LT(at("stem:i-ie"), at("spelling:c-qu"));
    EXPECT_LT(at("spelling:c-qu"), at("family:tener"));
    EXPECT_LT(at("family:tener"), at("irregular"));
    // Positions are signed iterator differences, so size() is cast before 1 is taken off.
    EXPECT_EQ(at("regular"), std::ptrdiff_t(patterns.size()) - 1);
    // A family stands for its derived verbs too; a verb alone in its model is named only as irregular.
    for (const char* alone : {"family:ser", "family:ir", "family:estar", "family:haber", "family:dar"})
        EXPECT_EQ(keys.count(alone), 0u) << alone;
    for (const char* head : {"family:decir", "family:hacer", "family:caer", "family:conducir", "family:ver"})
        EXPECT_EQ(keys.count(head), 1u) << head;
}

TEST(VerbPatternsTest, EveryKeyOfAVerbIsListedAndBitsAgreeWithKeys)
{
    const auto& patterns = services::verbPatterns();
    for (const Case& c : Cases) {
        std::vector<std::string> keys = services::patternsOf(c.verb);
        std::uint64_t bits = services::patternBits(c.verb);
        // The bits are reached in two ways, from the verb and from its keys, and must agree. For
        // an empty key list, as casa has, both must be 0, since the loop below expects each bit
        // clear.
        EXPECT_EQ(services::patternBits(keys), bits) << utf8(c.verb);
        for (std::size_t i = 0; i < patterns.size(); ++i)
            EXPECT_EQ((bits >> i) & 1, std::count(keys.begin(), keys.end(), patterns[i].key) ? 1u : 0u)
                << utf8(c.verb) << " " << patterns[i].key;
    }
    // A key outside the list adds no bit and is not an error.
    EXPECT_EQ(services::patternBits(std::vector<std::string>{"no-such-pattern"}), 0u);
}

TEST(VerbPatternsTest, EveryPatternHasAVerb)
{
    // The choice never offers an empty drill for a table of the everyday verbs and their families.
    std::uint64_t seen = 0;
    // Bit i of `seen` ends up set once some verb of the table has pattern i.
    for (const Case& c : Cases)
        seen |= services::patternBits(c.verb);
    for (const char16_t* more : {u"construir"})
        seen |= services::patternBits(more);
    const auto& patterns = services::verbPatterns();
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (patterns[i].key.rfind("family:", 0) == 0)
            continue; // each family's head is checked below
        EXPECT_TRUE((seen >> i) & 1) << patterns[i].key;
    }
    for (const auto& p : patterns)
        if (p.key.rfind("family:", 0) == 0) {
            // Drops the seven characters of "family:". What is left is UTF-8, as in family:oír, so
            // it is converted before patternsOf() takes it as a verb.
            std::string head = p.key.substr(7);
            std::u16string h = support::utf16(head);
            auto keys = services::patternsOf(h);
            // A family is named after a verb that must carry the family's key itself: tener has to
            // give family:tener.
            EXPECT_NE(std::find(keys.begin(), keys.end(), p.key), keys.end()) << head;
        }
}

} // namespace
