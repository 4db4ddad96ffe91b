// Fitting FSRS's weights to a learner's history: on a learner simulated
// with weights of its own, the fit predicts the history better than the
// defaults, within the weights' bounds; too short a history is refused.
#include "study/FsrsOptimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace study;

namespace {

constexpr std::int64_t Start = 1741597200; // 2025-03-10 09:00 UTC
constexpr std::int64_t Day = 86400;

// A learner who forgets much faster than FSRS's defaults expect (low
// initial stabilities, small gains on recall), drilled by the program's
// scheduler with the defaults: each item's answers over `days`, answered
// when due, a few hours late at times; right or wrong as the learner's own
// memory makes likely. From a fixed seed.
std::vector<std::vector<Review>> simulatedHistory(int items, int days, unsigned seed)
{
    FsrsParameters learner;
    learner.w = {0.08, 0.3, 0.6, 2.0, 7.0, 0.8, 3.0, 0.01, 1.0, 0.3, 0.6, 2.0, 0.1, 0.3, 1.8, 0.5, 1.8, 0.5, 0.1, 0.1,
        0.3};
    const Fsrs truth(learner);
    const Fsrs scheduler;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0, 1);

    std::vector<std::vector<Review>> histories;
    for (int item = 0; item < items; ++item) {
        std::vector<Review> history;
        MemoryState scheduled;
        MemoryState memory;
        std::int64_t at = Start + (item % 50) * Day + static_cast<std::int64_t>(random() % 36000);
        const std::int64_t end = Start + days * Day;
        while (at < end) {
            bool recalled = true;
            if (memory.state != CardState::New) {
                const int elapsed = Fsrs::elapsedDays(memory.lastReview, at);
                const double r = elapsed > 0 ? truth.forgettingCurve(elapsed, memory.stability) : 0.97;
                recalled = chance(random) < r;
            }
            const Grade grade = !recalled ? Grade::Again : chance(random) < 0.15 ? Grade::Hard : Grade::Good;
            history.push_back({grade, at});
            scheduled = scheduler.review(scheduled, grade, at);
            memory = truth.review(memory, grade, at);
            at = scheduled.due + static_cast<std::int64_t>(random() % 4) * 3600;
        }
        histories.push_back(std::move(history));
    }
    return histories;
}

int answers(const std::vector<std::vector<Review>>& histories)
{
    int n = 0;
    for (const auto& h : histories)
        n += static_cast<int>(h.size());
    return n;
}

TEST(FsrsOptimizerTest, FitsAFastForgetterBetterThanTheDefaults)
{
    const auto histories = simulatedHistory(300, 120, 7);
    const FsrsParameters defaults;
    const FitResult fit = fitWeights(histories, defaults);

    EXPECT_EQ(fit.reviews, answers(histories));
    EXPECT_GT(fit.reviews, 2000);
    EXPECT_DOUBLE_EQ(fit.lossBefore, logLoss(histories, defaults));
    EXPECT_TRUE(fit.better);
    EXPECT_LT(fit.lossAfter, fit.lossBefore - 0.01);
    FsrsParameters fitted = defaults;
    fitted.w = fit.weights;
    EXPECT_DOUBLE_EQ(fit.lossAfter, logLoss(histories, fitted));
    for (std::size_t i = 0; i < fit.weights.size(); ++i) {
        EXPECT_GE(fit.weights[i], FsrsWeightBounds[i].low) << "w" << i;
        EXPECT_LE(fit.weights[i], FsrsWeightBounds[i].high) << "w" << i;
    }
    // The learner's first memories are weaker than the defaults hold.
    EXPECT_LT(fit.weights[2], FsrsParameters::DefaultWeights[2]);
    std::cout << "log loss " << fit.lossBefore << " with the defaults, " << fit.lossAfter << " fitted, on "
              << fit.reviews << " answers\n";
}

// The same history gives the same weights, to the last bit.
TEST(FsrsOptimizerTest, FitIsDeterministic)
{
    const auto histories = simulatedHistory(80, 90, 3);
    ASSERT_GE(answers(histories), MinimumAnswersToFit);
    const FitResult first = fitWeights(histories, {});
    const FitResult second = fitWeights(histories, {});
    EXPECT_EQ(first.weights, second.weights);
    EXPECT_EQ(first.lossAfter, second.lossAfter);
}

TEST(FsrsOptimizerTest, RefusesTooShortAHistory)
{
    auto histories = simulatedHistory(60, 60, 11);
    // Cut to one answer below the minimum.
    int n = answers(histories);
    while (n >= MinimumAnswersToFit) {
        auto& last = histories.back();
        last.pop_back();
        if (last.empty())
            histories.pop_back();
        --n;
    }
    ASSERT_EQ(answers(histories), MinimumAnswersToFit - 1);
    FsrsParameters start;
    start.w[0] = 0.5;
    const FitResult fit = fitWeights(histories, start);
    EXPECT_FALSE(fit.better);
    EXPECT_EQ(fit.reviews, MinimumAnswersToFit - 1);
    EXPECT_EQ(fit.weights, start.w);
    EXPECT_EQ(fit.lossAfter, fit.lossBefore);
}

// The loss predicts each answer on a later day from the memory left by
// the ones before; an answer on the same day is not predicted.
TEST(FsrsOptimizerTest, LossPredictsAnswersOnLaterDays)
{
    const Fsrs fsrs;
    const double r = fsrs.forgettingCurve(2, FsrsParameters::DefaultWeights[2]);
    const std::vector<std::vector<Review>> recalled{{{Grade::Good, Start}, {Grade::Good, Start + 300},
        {Grade::Good, Start + 2 * Day}}};
    const std::vector<std::vector<Review>> forgotten{{{Grade::Good, Start}, {Grade::Again, Start + 2 * Day}}};
    // The same-day Good leaves stability where it was (the short-term
    // formula never lowers it below w2 here), so both predict r.
    const MemoryState sameDay = fsrs.replay(std::vector<Review>{{Grade::Good, Start}, {Grade::Good, Start + 300}});
    const double rAfter = fsrs.forgettingCurve(2, sameDay.stability);
    EXPECT_NEAR(logLoss(recalled, {}), -std::log(rAfter), 1e-6);
    EXPECT_NEAR(logLoss(forgotten, {}), -std::log(1 - r), 1e-6);
    EXPECT_EQ(logLoss({{{Grade::Good, Start}, {Grade::Again, Start + 600}}}, {}), 0);
}

} // namespace
