// The scheduler's rules one at a time, with figures worked from FSRS-6's
// formulas (the oracle test compares whole sequences with ts-fsrs; these
// also run where that is not installed).
#include "study/Fsrs.h"

#include <gtest/gtest.h>

#include <vector>

using namespace study;

namespace {

constexpr std::int64_t Start = 1741597200; // 2025-03-10 09:00 UTC
constexpr std::int64_t Minute = 60;
constexpr std::int64_t Day = 86400;

MemoryState after(const Fsrs& fsrs, std::initializer_list<Review> reviews)
{
    const std::vector<Review> list(reviews);
    return fsrs.replay(list);
}

struct StepCase {
    const char* name;
    std::vector<int> learning;
    Grade first;
    std::int64_t wait; // seconds until due after the first answer
    CardState state;
    int step;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

class FsrsStepTest : public testing::TestWithParam<StepCase> {};

// Hard on the first step waits halfway to the second step, or one and a
// half steps when there is only one; to the second: minutes, not rounded.
TEST_P(FsrsStepTest, FirstAnswerWaitsForItsStep)
{
    const StepCase& c = GetParam();
    FsrsParameters p;
    p.learningSteps = c.learning;
    const MemoryState s = Fsrs(p).review({}, c.first, Start);
    EXPECT_EQ(s.state, c.state);
    EXPECT_EQ(s.step, c.step);
    EXPECT_EQ(s.due - Start, c.wait);
    EXPECT_EQ(s.scheduledDays, c.state == CardState::Review ? static_cast<int>(c.wait / Day) : 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, FsrsStepTest,
    testing::Values(StepCase{"again", {1, 10}, Grade::Again, 1 * Minute, CardState::Learning, 0},
        StepCase{"hard_between_two_steps", {1, 10}, Grade::Hard, 330, CardState::Learning, 0},
        StepCase{"hard_one_step", {1}, Grade::Hard, 90, CardState::Learning, 0},
        StepCase{"good_next_step", {1, 10}, Grade::Good, 10 * Minute, CardState::Learning, 1},
        StepCase{"good_past_the_only_step", {1}, Grade::Good, 2 * Day, CardState::Review, 0},
        StepCase{"easy_graduates", {1, 10}, Grade::Easy, 8 * Day, CardState::Review, 0},
        StepCase{"day_long_step", {10, 1440}, Grade::Good, Day, CardState::Review, 1}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Hard on the same day keeps stability at least where it was, as Good
// does; only Again lowers it.
TEST(FsrsTest, HardOnTheSameDayDoesNotLowerStability)
{
    const Fsrs fsrs;
    const MemoryState learning = fsrs.review({}, Grade::Good, Start);
    const MemoryState hard = fsrs.review(learning, Grade::Hard, Start + 5 * Minute);
    EXPECT_DOUBLE_EQ(hard.stability, learning.stability);
    const MemoryState again = fsrs.review(learning, Grade::Again, Start + 5 * Minute);
    EXPECT_LT(again.stability, learning.stability);
}

// In review, Hard, Good and Easy give intervals a day apart at least, even
// when their stabilities round to the same day; the answer's own
// stability stays what the formula gives.
TEST(FsrsTest, ReviewIntervalsRiseWithTheGrade)
{
    const Fsrs fsrs;
    const MemoryState review = after(fsrs, {{Grade::Good, Start}, {Grade::Good, Start + Minute}});
    ASSERT_EQ(review.state, CardState::Review);
    // The same day: Hard and Good both leave stability where it was.
    const std::int64_t at = Start + 2 * Minute;
    const MemoryState hard = fsrs.review(review, Grade::Hard, at);
    const MemoryState good = fsrs.review(review, Grade::Good, at);
    const MemoryState easy = fsrs.review(review, Grade::Easy, at);
    EXPECT_DOUBLE_EQ(hard.stability, good.stability);
    EXPECT_EQ(hard.scheduledDays, 2);
    EXPECT_EQ(good.scheduledDays, 3);
    EXPECT_GT(easy.scheduledDays, good.scheduledDays);
    EXPECT_EQ(good.due, at + 3 * Day);
}

// A lapse counts once, in review only, and starts the relearning step.
TEST(FsrsTest, LapseCountsInReviewAndRelearns)
{
    const Fsrs fsrs;
    const MemoryState learning = fsrs.review({}, Grade::Again, Start);
    EXPECT_EQ(learning.lapses, 0);
    const MemoryState review = after(fsrs, {{Grade::Easy, Start}});
    const MemoryState lapse = fsrs.review(review, Grade::Again, Start + 8 * Day);
    EXPECT_EQ(lapse.lapses, 1);
    EXPECT_EQ(lapse.state, CardState::Relearning);
    EXPECT_EQ(lapse.due, Start + 8 * Day + 10 * Minute);
    const MemoryState again = fsrs.review(lapse, Grade::Again, Start + 8 * Day + 10 * Minute);
    EXPECT_EQ(again.lapses, 1);
    EXPECT_EQ(again.state, CardState::Relearning);
}

// Without short-term scheduling no step applies: Again too puts the item
// a day or more away, before Hard, and counts a lapse after the first answer.
TEST(FsrsTest, WithoutShortTermEveryAnswerIsScheduledInDays)
{
    FsrsParameters p;
    p.shortTerm = false;
    const Fsrs fsrs(p);
    const MemoryState first = fsrs.review({}, Grade::Again, Start);
    EXPECT_EQ(first.state, CardState::Review);
    EXPECT_EQ(first.scheduledDays, 1);
    EXPECT_EQ(first.lapses, 0);
    const MemoryState second = fsrs.review(first, Grade::Again, Start + Day);
    EXPECT_EQ(second.state, CardState::Review);
    EXPECT_EQ(second.lapses, 1);
    EXPECT_EQ(fsrs.review({}, Grade::Hard, Start).scheduledDays, 2);
}

// Days are calendar days in UTC: twenty minutes across midnight is a day.
TEST(FsrsTest, ElapsedDaysCountMidnights)
{
    const std::int64_t late = 1741650600; // 23:50 UTC
    EXPECT_EQ(Fsrs::elapsedDays(late, late + 20 * Minute), 1);
    EXPECT_EQ(Fsrs::elapsedDays(Start, Start + 14 * 3600), 0);
    EXPECT_EQ(Fsrs::elapsedDays(-10, 10), 1);
}

// Weights beyond FSRS's bounds are brought within them, as the reference
// does before scheduling.
TEST(FsrsTest, WeightsAreClippedToTheirBounds)
{
    FsrsParameters p;
    p.w[0] = 150;
    p.w[7] = 0.9;
    p.w[20] = 0.05;
    const Fsrs fsrs(p);
    EXPECT_EQ(fsrs.parameters().w[0], 100);
    EXPECT_EQ(fsrs.parameters().w[7], 0.75);
    EXPECT_EQ(fsrs.parameters().w[20], 0.1);
    EXPECT_EQ(fsrs.parameters().w[1], FsrsParameters::DefaultWeights[1]);
    for (std::size_t i = 0; i < FsrsParameters::WeightCount; ++i) {
        EXPECT_GE(FsrsParameters::DefaultWeights[i], FsrsWeightBounds[i].low) << i;
        EXPECT_LE(FsrsParameters::DefaultWeights[i], FsrsWeightBounds[i].high) << i;
    }
}

// The decay w20 shapes the curve: retrievability is 0.9 after one
// stability whatever it is.
TEST(FsrsTest, RetrievabilityIsNinetyPercentAfterOneStability)
{
    for (double decay : {0.1, 0.1542, 0.5, 0.8}) {
        FsrsParameters p;
        p.w[20] = decay;
        const Fsrs fsrs(p);
        EXPECT_NEAR(fsrs.forgettingCurve(7, 7), 0.9, 1e-7) << decay;
        EXPECT_EQ(fsrs.nextInterval(7), 7) << decay;
    }
}

// A retention the curve never reaches still gives a whole interval.
TEST(FsrsTest, IntervalStaysWithinBoundsForAnyRetention)
{
    for (double retention : {-0.5, 0.0, 1.0, 1.5}) {
        FsrsParameters p;
        p.desiredRetention = retention;
        const int interval = Fsrs(p).nextInterval(10);
        EXPECT_GE(interval, 1) << retention;
        EXPECT_LE(interval, p.maximumIntervalDays) << retention;
    }
}

} // namespace
