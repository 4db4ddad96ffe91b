// What the engine says of a verb and of each of its forms: the model's
// name with what a derived verb does otherwise than its head, and the steps
// that made each form.
#include <gtest/gtest.h>

#include "TestName.h"
#include "support/Utf8.h"
#include "conjugation/Conjugator.h"

namespace {

using support::utf8;

struct Summary {
    const char16_t* verb;
    const char16_t* model;
};

// A derived verb whose model is not its head's says where it parts from it;
// one that follows its head in everything keeps the plain "<head> 型".
const Summary Summaries[] = {
    {u"bendecir", u"decir 型 (未来・過去分詞は規則形)"},
    {u"maldecir", u"decir 型 (未来・過去分詞は規則形)"},
    {u"predecir", u"decir 型 (命令法 tú は規則形)"},
    {u"contradecir", u"decir 型 (命令法 tú は規則形)"},
    {u"decir", u"不規則動詞 decir"},
    {u"mantener", u"tener 型"},
    {u"traducir", u"conducir 型"},
    {u"prever", u"ver 型"},
    {u"bienquerer", u"querer 型"},
};

class SummaryTest : public testing::TestWithParam<Summary> {};

TEST_P(SummaryTest, SaysWhatTheModelCovers)
{
    EXPECT_EQ(utf8(conjugation::Conjugator().conjugate(GetParam().verb).model), utf8(GetParam().model));
}

INSTANTIATE_TEST_SUITE_P(Verbs, SummaryTest, testing::ValuesIn(Summaries),
                         [](const auto& info) { return conjugation_test::testName(info.param.verb); });

} // namespace
