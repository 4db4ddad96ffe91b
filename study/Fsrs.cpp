/*
 * Turns a graded answer into an item's next memory state and due time. The constructor clips the
 * weights before it derives the decay and factor of the forgetting curve, and the calculations
 * that follow rely on that order. A review measures the days since the last answer, reads the
 * chance of recall off the curve, works out stability and difficulty, and then picks either a
 * short step or an interval in days. Replaying a history feeds each resulting state into the next
 * review.
 */
#include "Fsrs.h"

#include <algorithm>
#include <cmath>

namespace study {

// The clipping ranges FSRS-6's optimizer and schedulers share (fsrs-rs's
// parameter clipper; ts-fsrs 6.0.1 publishes the same as
// FSRS6ParameterBounds in src/models/fsrs-6/constants.ts). The lower bound
// of w19 is 0.01 with short-term scheduling and 0 without (clipWeights).
const std::array<WeightBounds, FsrsParameters::WeightCount> FsrsWeightBounds = {{
    {0.001, 100},
    {0.001, 100},
    {0.001, 100},
    {0.001, 100},
    {1, 10},
    {0.001, 4},
    {0.001, 4},
    {0.001, 0.75},
    {0, 4.5},
    {0, 0.8},
    {0.001, 3.5},
    {0.001, 5},
    {0.001, 0.25},
    {0.001, 0.9},
    {0, 4},
    {0, 1},
    {1, 6},
    {0, 2},
    {0, 2},
    {0.01, 0.8},
    {0.1, 0.8},
}};

namespace {

// The floor keeps a computed stability above zero, because it is later divided by and raised to
// negative powers.
constexpr double MinStability = 0.001;
constexpr double MaxStability = 36500;
constexpr std::int64_t Day = 86400;

// JavaScript's Math.round, which the reference uses: halves go up, also
// below zero.
double roundHalfUp(double x)
{
    // For -2.5 the floor is -3 and the remainder 0.5, so the result is -2, where std::round would
    // give -3.
    const double down = std::floor(x);
    return x - down >= 0.5 ? down + 1 : down;
}

// The reference rounds its results to eight decimals at each step.
double round8(double x)
{
    return roundHalfUp(x * 1e8) / 1e8;
}

int g(Grade grade)
{
    return static_cast<int>(grade);
}

} // namespace

FsrsParameters::Weights clipWeights(const FsrsParameters::Weights& w, int relearningSteps, bool shortTerm)
{
    auto bounds = FsrsWeightBounds;
    if (!shortTerm)
        bounds[19].low = 0;
    // The logarithm is that of the post-lapse stability formula at difficulty 1, stability 1 and
    // recall 0.7. Holding w17 and w18 each to the square root keeps their product, the growth per
    // Good step, within that value divided by the number of steps. The default weights with two
    // steps give about 0.36, so a ceiling of about 0.60.
    if (relearningSteps > 1) {
        auto clip = [&](int i) { return std::clamp(w[i], bounds[i].low, bounds[i].high); };
        const double value =
            -(std::log(clip(11)) + std::log(std::pow(2.0, clip(13)) - 1) + clip(14) * 0.3) / relearningSteps;
        const double ceiling = std::clamp(round8(std::sqrt(std::max(value, 0.0))), 0.01, 2.0);
        bounds[17].high = ceiling;
        bounds[18].high = ceiling;
    }
    FsrsParameters::Weights clipped{};
    // NaN fails both comparisons inside std::clamp and would pass through it, so it is replaced by
    // the lower bound here.
    for (std::size_t i = 0; i < clipped.size(); ++i)
        clipped[i] = std::isnan(w[i]) ? bounds[i].low : std::clamp(w[i], bounds[i].low, bounds[i].high);
    return clipped;
}

Fsrs::Fsrs(FsrsParameters parameters)
    : p_(std::move(parameters))
{
    // Clipping comes first because it keeps w20 at 0.1 or more, so the division by the decay is
    // sound. The factor makes recall 0.9 when the elapsed days equal the stability; with the
    // default weights it is about 0.98.
    p_.w = clipWeights(p_.w, static_cast<int>(p_.relearningSteps.size()), p_.shortTerm);
    decay_ = -p_.w[20];
    factor_ = round8(std::exp(std::log(0.9) / decay_) - 1);
}

int Fsrs::elapsedDays(std::int64_t from, std::int64_t to)
{
    // Division rounds towards zero, so times before 1970 are rounded down by hand: -1 falls on day
    // -1, not day 0. Two answers seconds apart across midnight UTC are one day apart.
    auto day = [](std::int64_t t) { return t >= 0 ? t / Day : -((-t + Day - 1) / Day); };
    return static_cast<int>(day(to) - day(from));
}

double Fsrs::forgettingCurve(double elapsedDays, double stability) const
{
    return round8(std::pow(1 + factor_ * elapsedDays / stability, decay_));
}

int Fsrs::nextInterval(double stability) const
{
    // This is the forgetting curve solved for the days. At a retention of 0.9 the factor cancels
    // out and the interval is the rounded stability, so 8.2956 gives 8 days.
    const double interval = roundHalfUp(stability / factor_ * (std::pow(p_.desiredRetention, 1 / decay_) - 1));
    if (std::isnan(interval)) // a retention beyond (0, 1]
        return 1;
    // The inner maximum keeps the upper limit from falling below 1, which std::clamp requires.
    return static_cast<int>(std::clamp<double>(interval, 1, std::max(1, p_.maximumIntervalDays)));
}

namespace {

double initialDifficulty(const FsrsParameters::Weights& w, Grade grade)
{
    // The result is left unclamped because nextDifficulty reverts towards the raw Easy value,
    // about -4.77 with the default weights. For a first answer, review clamps it to 1..10.
    return round8(w[4] - std::exp((g(grade) - 1) * w[5]) + 1);
}

double nextDifficulty(const FsrsParameters::Weights& w, double d, Grade grade)
{
    // Good gives no change, Again and Hard raise difficulty and Easy lowers it. The change shrinks
    // to nothing as difficulty nears 10. With the default weights, Again takes 5 to about 8.34.
    const double delta = -w[6] * (g(grade) - 3);
    const double damped = d + round8(delta * (10 - d) / 9);
    const double reverted = round8(w[7] * initialDifficulty(w, Grade::Easy) + (1 - w[7]) * damped);
    return std::clamp(reverted, 1.0, 10.0);
}

double clampStability(double s)
{
    return std::clamp(s, MinStability, MaxStability);
}

// Where a learning or relearning step leads: how long until the item is
// due again, and the step it is then on. `seconds` 0: no step applies.
struct StepResult {
    std::int64_t seconds = 0;
    int step = 0;
};

StepResult learningStep(const std::vector<int>& steps, CardState state, int step, Grade grade)
{
    const int count = static_cast<int>(steps.size());
    if (count == 0 || step >= count)
        return {};
    const auto seconds = [](double minutes) { return static_cast<std::int64_t>(roundHalfUp(minutes * 60)); };
    if (state == CardState::Review)
        return grade == Grade::Again ? StepResult{seconds(steps[static_cast<std::size_t>(std::max(0, step))]), 0}
                                     : StepResult{};
    const double first = steps[0];
    switch (grade) {
    case Grade::Again: return {seconds(first), 0};
    // Hard stays on its step but always waits by the first two: steps of 1 and 10 minutes give 330
    // seconds, and a single step of 10 gives 900.
    case Grade::Hard: return {seconds(count > 1 ? (first + steps[1]) / 2.0 : first * 1.5), step};
    case Grade::Good:
        // Good on the last step, or before a step of zero length, returns no step, and review then
        // gives the item an interval in days.
        if (step + 1 < count && steps[static_cast<std::size_t>(step + 1)] > 0)
            return {seconds(steps[static_cast<std::size_t>(step + 1)]), step + 1};
        return {};
    case Grade::Easy: return {};
    }
    return {};
}

} // namespace

double Fsrs::nextStability(const MemoryState& before, int elapsed, double r, Grade grade) const
{
    const auto& w = p_.w;
    if (before.state == CardState::New || (before.stability == 0 && before.difficulty == 0))
        return clampStability(w[static_cast<std::size_t>(g(grade) - 1)]);
    const double s = before.stability;
    const double d = before.difficulty;
    // On the same day the chance of recall plays no part, and no grade above Again may lower
    // stability. With the default weights, Good at stability 2.3065 has a multiplier of about
    // 0.994, which is raised to 1.
    if (elapsed == 0 && p_.shortTerm) {
        const double sinc = std::pow(s, -w[19]) * std::exp(w[17] * (g(grade) - 3 + w[18]));
        return round8(clampStability(s * (g(grade) >= 2 ? std::max(sinc, 1.0) : sinc)));
    }
    if (grade == Grade::Again) {
        const double fail = round8(
            clampStability(w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp((1 - r) * w[14])));
        // Dividing by the growth of one Good step leaves room for relearning. The clamp's upper
        // limit is the lapse formula's result, already at least MinStability, so the limits stay
        // in order.
        const double shortTermMin = p_.shortTerm ? s / std::exp(w[17] * w[18]) : s;
        return std::clamp(round8(shortTermMin), MinStability, fail);
    }
    const double hardPenalty = grade == Grade::Hard ? w[15] : 1;
    const double easyBonus = grade == Grade::Easy ? w[16] : 1;
    // The gain grows as recall falls and is zero at a recall of 1, so a same-day pass without
    // short-term scheduling leaves stability as it was.
    return round8(clampStability(
        s * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) * (std::exp((1 - r) * w[10]) - 1) * hardPenalty * easyBonus)));
}

MemoryState Fsrs::review(const MemoryState& before, Grade grade, std::int64_t at) const
{
    const auto& w = p_.w;
    MemoryState next = before;
    const bool fresh = before.state == CardState::New;
    // A new item has no last review to measure from, and a clock that went backwards counts as the
    // same day.
    const int elapsed = fresh ? 0 : std::max(0, elapsedDays(before.lastReview, at));
    const double r = fresh ? 0 : forgettingCurve(elapsed, before.stability);

    next.stability = nextStability(before, elapsed, r, grade);
    next.difficulty = fresh || (before.stability == 0 && before.difficulty == 0)
        ? std::clamp(initialDifficulty(w, grade), 1.0, 10.0)
        : nextDifficulty(w, before.difficulty, grade);
    next.reps = before.reps + 1;
    next.lastReview = at;

    // Each grade's interval at least a day beyond the one of the grade
    // below it, from `lowest` up.
    const auto orderedInterval = [&](Grade lowest) {
        const int maximum = std::max(1, p_.maximumIntervalDays);
        int interval = 0;
        // The lower grades' intervals are recomputed from the state before the answer. If Hard,
        // Good and Easy would each come to 3 days, they become 3, 4 and 5; at the maximum interval
        // they may be equal.
        for (int other = g(lowest); other <= g(grade); ++other) {
            const auto o = static_cast<Grade>(other);
            const int own = nextInterval(o == grade ? next.stability : nextStability(before, elapsed, r, o));
            interval = std::min(other == g(lowest) ? own : std::max(own, interval + 1), maximum);
        }
        return interval;
    };
    const auto toReview = [&](int interval) {
        next.state = CardState::Review;
        next.step = 0;
        next.scheduledDays = interval;
        next.due = at + interval * Day;
    };

    // Without short-term scheduling there are no steps: every answer puts
    // the item in review, Again a day or more away too.
    if (!p_.shortTerm) {
        if (!fresh && grade == Grade::Again)
            ++next.lapses;
        toReview(orderedInterval(Grade::Again));
        return next;
    }

    // A review item's grades above Again keep it in review; Again is a
    // lapse and starts the relearning steps.
    if (before.state == CardState::Review && grade != Grade::Again) {
        toReview(orderedInterval(Grade::Hard));
        return next;
    }

    // Only Again can reach this point from review, as the other grades have returned above.
    if (before.state == CardState::Review)
        ++next.lapses;
    const bool relearning = before.state == CardState::Review || before.state == CardState::Relearning;
    const StepResult step = learningStep(relearning ? p_.relearningSteps : p_.learningSteps, before.state,
        fresh ? 0 : before.step, grade);
    if (step.seconds > 0 && step.seconds < Day) {
        next.state = relearning ? CardState::Relearning : CardState::Learning;
        next.step = step.step;
        next.scheduledDays = 0;
        next.due = at + step.seconds;
    } else if (step.seconds >= Day) {
        // The item enters review but keeps its step number, and the due time follows the step
        // itself rather than the stability.
        next.state = CardState::Review;
        next.step = step.step;
        next.scheduledDays = static_cast<int>(step.seconds / Day);
        next.due = at + step.seconds;
    } else {
        // No step applies, so the item leaves the steps with the interval of its own stability,
        // not compared with other grades.
        toReview(nextInterval(next.stability));
    }
    return next;
}

MemoryState Fsrs::replay(std::span<const Review> reviews) const
{
    MemoryState state;
    // The answers must be in time order, since each one is measured from the one before. An empty
    // history gives a new item.
    for (const Review& r : reviews)
        state = review(state, r.grade, r.at);
    return state;
}

} // namespace study
