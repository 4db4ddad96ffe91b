#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace study {

// The learner's grade of one answer, as FSRS numbers them.
enum class Grade { Again = 1, Hard = 2, Good = 3, Easy = 4 };

// Where an item stands: never answered, in its first steps, in review,
// or back in steps after a lapse. The numbers are stored.
enum class CardState { New = 0, Learning = 1, Review = 2, Relearning = 3 };

struct FsrsParameters {
    static constexpr int WeightCount = 21;
    using Weights = std::array<double, WeightCount>;
    // FSRS-6's published defaults.
    static constexpr Weights DefaultWeights = {0.212, 1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,
        1.8722, 0.1666, 0.796, 1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

    Weights w = DefaultWeights;
    double desiredRetention = 0.9;
    // Minutes; a step of a day or more puts the item in review at once,
    // due after it.
    std::vector<int> learningSteps{1, 10};
    std::vector<int> relearningSteps{10};
    int maximumIntervalDays = 36500;
    // Reviews on the day of the last one change stability by the
    // short-term formula, and the steps apply. Without: no steps, every
    // answer schedules the item a day or more away.
    bool shortTerm = true;
};

// Each weight's lowest and highest value, as FSRS-6 clips them (for
// w17 and w18 with two or more relearning steps, see clipWeights).
struct WeightBounds {
    double low;
    double high;
};
extern const std::array<WeightBounds, FsrsParameters::WeightCount> FsrsWeightBounds;

// The weights brought within their bounds. With more than one relearning
// step, w17 and w18 are also held low enough that the steps together
// cannot raise stability above what a lapse leaves.
FsrsParameters::Weights clipWeights(const FsrsParameters::Weights& w, int relearningSteps, bool shortTerm);

// An item's memory and schedule under FSRS.
struct MemoryState {
    CardState state = CardState::New;
    double stability = 0;
    double difficulty = 0;
    int step = 0; // the learning or relearning step reached
    int reps = 0;
    int lapses = 0;
    int scheduledDays = 0;
    std::int64_t lastReview = 0; // unix seconds
    std::int64_t due = 0;        // unix seconds

    bool operator==(const MemoryState&) const = default;
};

struct Review {
    Grade grade = Grade::Good;
    std::int64_t at = 0; // unix seconds
};

// FSRS-6: the memory model (stability, difficulty, retrievability with a
// learnable decay) and its scheduler with learning and relearning steps,
// as the reference implementation defines them, without fuzz.
class Fsrs {
public:
    // The weights are clipped to their bounds.
    explicit Fsrs(FsrsParameters parameters = {});

    const FsrsParameters& parameters() const { return p_; }

    // The state after answering with `grade` at `at`.
    MemoryState review(const MemoryState& before, Grade grade, std::int64_t at) const;
    // The state after every review in turn, from a new item.
    MemoryState replay(std::span<const Review> reviews) const;

    // The chance of recall `elapsedDays` after a review that left `stability`.
    double forgettingCurve(double elapsedDays, double stability) const;
    // Days until retrievability falls to the desired retention: at least
    // one, at most the maximum interval.
    int nextInterval(double stability) const;

    // Whole days from `from` to `to` as calendar days in UTC.
    static int elapsedDays(std::int64_t from, std::int64_t to);

private:
    double nextStability(const MemoryState& before, int elapsed, double r, Grade grade) const;

    FsrsParameters p_;
    double decay_ = 0;  // -w20
    double factor_ = 0; // 0.9^(1/decay) - 1, as the reference rounds it
};

} // namespace study
