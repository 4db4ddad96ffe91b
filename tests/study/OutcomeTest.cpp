#include <string>

#include <gtest/gtest.h>

#include "study/Outcome.h"
#include "support/Utf8.h"

using study::Outcome;

namespace {

struct Judged {
    const char16_t* typed;
    const char16_t* form;
    Outcome expected;
};

void PrintTo(const Judged& j, std::ostream* os)
{
    *os << '"' << support::utf8(j.typed) << "\" for \"" << support::utf8(j.form) << '"';
}

class JudgeAnswer : public testing::TestWithParam<Judged> {};

TEST_P(JudgeAnswer, ComparesWithTheTablesForm)
{
    const Judged& j = GetParam();
    EXPECT_EQ(study::judgeAnswer(j.typed, j.form), j.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, JudgeAnswer,
    testing::Values(
        Judged{u"hablo", u"hablo", Outcome::Right},
        // The table's fields are filled with blanks; typing adds some.
        Judged{u"  hablamos ", u"hablamos            ", Outcome::Right},
        Judged{u"me   lavo", u"me lavo", Outcome::Right},
        Judged{u"Habló", u"habló", Outcome::Right},
        Judged{u"HABLÓ", u"habló", Outcome::Right},
        Judged{u"hablo", u"habló", Outcome::AccentOnly},
        Judged{u"habló", u"hablo", Outcome::AccentOnly},
        Judged{u"hablò", u"habló", Outcome::AccentOnly},
        Judged{u"ensenamos", u"enseñamos", Outcome::AccentOnly},
        Judged{u"averiguen", u"averigüen", Outcome::AccentOnly},
        Judged{u"hable", u"habló", Outcome::Wrong},
        Judged{u"hablaste", u"hablasteis", Outcome::Wrong},
        Judged{u"", u"hablo", Outcome::Wrong},
        Judged{u"me lavo", u"melavo", Outcome::Wrong}));

TEST(GradeOf, FollowsTheOutcomeAndTheAccentSetting)
{
    using study::Grade;
    struct Row {
        Outcome outcome;
        bool accentCountsAsRight;
        Grade grade;
    };
    const Row rows[] = {
        {Outcome::Right, true, Grade::Good},
        {Outcome::Right, false, Grade::Good},
        {Outcome::AccentOnly, true, Grade::Hard},
        {Outcome::AccentOnly, false, Grade::Again},
        {Outcome::Wrong, true, Grade::Again},
        {Outcome::Wrong, false, Grade::Again},
    };
    for (const Row& row : rows)
        EXPECT_EQ(study::gradeOf(row.outcome, row.accentCountsAsRight), row.grade)
            << static_cast<int>(row.outcome) << " " << row.accentCountsAsRight;
}

} // namespace
