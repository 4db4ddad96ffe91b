// SM-2 against sequences worked by hand from the published formulas:
// EF' = EF + (0.1 - (5-q)(0.08 + (5-q)0.02)), EF >= 1.3; I(1) = 1, I(2) = 6,
// I(n) = I(n-1) * EF rounded up, EF as the repetition finds it; q < 3
// starts again at I(1) and leaves EF alone.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "study/Sm2.h"
#include "support/CaseName.h"

using study::Sm2;
using study::Sm2State;

namespace {

struct Step {
    int quality;
    Sm2State after; // repetitions, EF in hundredths, interval in days
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& s, std::ostream* os)
{
    *os << s.name;
}

class Sm2Sequence : public testing::TestWithParam<Sequence> {};

TEST_P(Sm2Sequence, GivesTheWorkedIntervalsAndFactors)
{
    Sm2State state;
    int n = 0;
    for (const Step& step : GetParam().steps) {
        state = Sm2::review(state, step.quality);
        ++n;
        EXPECT_EQ(state, step.after) << "after response " << n << " (q=" << step.quality << "): repetitions "
                                     << state.repetitions << ", EF " << state.easiness << ", interval "
                                     << state.intervalDays;
    }
}

INSTANTIATE_TEST_SUITE_P(Published, Sm2Sequence,
    testing::Values(
        // 2.5 -> 2.6 -> 2.7 -> 2.8 -> 2.9; 6 x 2.7 = 16.2 rounds up to 17,
        // 17 x 2.8 = 47.6 to 48.
        Sequence{"AllPerfect", {{5, {1, 260, 1}}, {5, {2, 270, 6}}, {5, {3, 280, 17}}, {5, {4, 290, 48}}}},
        // q = 4 leaves EF at 2.5; 6 x 2.5 = 15 is whole and stays 15;
        // 15 x 2.5 = 37.5 rounds up to 38.
        Sequence{"AllFour", {{4, {1, 250, 1}}, {4, {2, 250, 6}}, {4, {3, 250, 15}}, {4, {4, 250, 38}}}},
        // q = 3 lowers EF by 0.14 each time; the third interval uses 2.22:
        // 6 x 2.22 = 13.32, up to 14.
        Sequence{"AllThree", {{3, {1, 236, 1}}, {3, {2, 222, 6}}, {3, {3, 208, 14}}}},
        // A blackout after two: back to I(1) with EF kept at 2.7, then I(2).
        Sequence{"FailureStartsAgain", {{5, {1, 260, 1}}, {5, {2, 270, 6}}, {0, {1, 270, 1}}, {5, {2, 280, 6}},
                                           {5, {3, 290, 17}}}},
        // q = 1 and 2 restart just the same, EF untouched.
        Sequence{"WrongFirst", {{1, {1, 250, 1}}, {2, {1, 250, 1}}, {4, {2, 250, 6}}}},
        // A lapse late in a long series keeps the E-Factor it had earned.
        Sequence{"LateLapse", {{5, {1, 260, 1}}, {4, {2, 260, 6}}, {4, {3, 260, 16}}, {2, {1, 260, 1}},
                                  {3, {2, 246, 6}}}},
        // 2.5 less 0.14 per answer: 2.36 ... 1.38, then 1.24 is held at 1.3.
        Sequence{"FloorAtOnePointThree", {{3, {1, 236, 1}}, {3, {2, 222, 6}}, {3, {3, 208, 14}}, {3, {4, 194, 30}},
                                             {3, {5, 180, 59}}, {3, {6, 166, 107}}, {3, {7, 152, 178}},
                                             {3, {8, 138, 271}}, {3, {9, 130, 374}}, {3, {10, 130, 487}}}}),
    support::caseName);

TEST(Sm2, EasinessChangeIsTheFormulaForEachQuality)
{
    // 0.1 - (5-q)(0.08 + (5-q)0.02) for q = 0..5, in hundredths.
    const int expected[6] = {-80, -54, -32, -14, 0, 10};
    for (int q = 0; q <= 5; ++q)
        EXPECT_EQ(Sm2::easinessChange(q), expected[q]) << "q=" << q;
}

TEST(Sm2, RefusesQualitiesOutsideTheScale)
{
    for (int q : {-1, 6, 100})
        EXPECT_THROW(Sm2::review(Sm2State{}, q), std::invalid_argument) << "q=" << q;
}

TEST(Sm2, IntervalsStopGrowingInsteadOfOverflowing)
{
    Sm2State state;
    for (int n = 0; n < 200; ++n)
        state = Sm2::review(state, 5);
    EXPECT_EQ(state.intervalDays, Sm2::LongestIntervalDays);
}

} // namespace
