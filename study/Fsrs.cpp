#include "Fsrs.h"

#include <algorithm>
#include <cmath>

namespace study {

namespace {

constexpr double MinStability = 0.001;
constexpr double MaxStability = 36500;
constexpr std::int64_t Minute = 60;
constexpr std::int64_t Day = 86400;

// The reference rounds its states to eight decimals at each step.
double round8(double x)
{
    return std::round(x * 1e8) / 1e8;
}

double clampStability(double s)
{
    return std::clamp(round8(s), MinStability, MaxStability);
}

int g(Grade grade)
{
    return static_cast<int>(grade);
}

} // namespace

Fsrs::Fsrs(FsrsParameters parameters)
    : p_(std::move(parameters))
{
}

int Fsrs::elapsedDays(std::int64_t from, std::int64_t to)
{
    auto day = [](std::int64_t t) { return t >= 0 ? t / Day : -((-t + Day - 1) / Day); };
    return static_cast<int>(day(to) - day(from));
}

double Fsrs::forgettingCurve(double elapsedDays, double stability) const
{
    const double decay = -p_.w[20];
    const double factor = std::pow(0.9, 1 / decay) - 1;
    return std::pow(1 + factor * elapsedDays / stability, decay);
}

int Fsrs::nextInterval(double stability) const
{
    const double decay = -p_.w[20];
    const double factor = std::pow(0.9, 1 / decay) - 1;
    const double interval = stability / factor * (std::pow(p_.desiredRetention, 1 / decay) - 1);
    return static_cast<int>(std::clamp<double>(std::round(interval), 1, p_.maximumIntervalDays));
}

namespace {

struct Memory {
    double s;
    double d;
};

double initialStability(const FsrsParameters::Weights& w, Grade grade)
{
    return std::max(w[static_cast<std::size_t>(g(grade) - 1)], 0.1);
}

double initialDifficulty(const FsrsParameters::Weights& w, Grade grade)
{
    return w[4] - std::exp((g(grade) - 1) * w[5]) + 1;
}

double nextDifficulty(const FsrsParameters::Weights& w, double d, Grade grade)
{
    const double delta = -w[6] * (g(grade) - 3);
    const double damped = d + delta * (10 - d) / 9;
    const double reverted = w[7] * initialDifficulty(w, Grade::Easy) + (1 - w[7]) * damped;
    return std::clamp(round8(reverted), 1.0, 10.0);
}

} // namespace

MemoryState Fsrs::review(const MemoryState& before, Grade grade, std::int64_t at) const
{
    const auto& w = p_.w;
    MemoryState next = before;
    const int elapsed = before.state == CardState::New ? 0 : elapsedDays(before.lastReview, at);

    if (before.state == CardState::New) {
        next.stability = clampStability(initialStability(w, grade));
        next.difficulty = std::clamp(round8(initialDifficulty(w, grade)), 1.0, 10.0);
    } else {
        const double s = before.stability;
        const double d = before.difficulty;
        const double r = forgettingCurve(elapsed, s);
        double newS;
        if (elapsed == 0 && p_.shortTerm) {
            double sinc = std::pow(s, -w[19]) * std::exp(w[17] * (g(grade) - 3 + w[18]));
            if (g(grade) >= 3)
                sinc = std::max(sinc, 1.0);
            newS = clampStability(s * sinc);
        } else if (grade == Grade::Again) {
            const double fail = clampStability(
                w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp((1 - r) * w[14]));
            const double shortTermMin = p_.shortTerm ? s / std::exp(w[17] * w[18]) : s;
            newS = std::clamp(round8(shortTermMin), MinStability, fail);
        } else {
            const double hardPenalty = grade == Grade::Hard ? w[15] : 1;
            const double easyBonus = grade == Grade::Easy ? w[16] : 1;
            newS = clampStability(s
                * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) * (std::exp((1 - r) * w[10]) - 1) * hardPenalty
                    * easyBonus));
        }
        next.stability = newS;
        next.difficulty = nextDifficulty(w, d, grade);
    }

    next.reps = before.reps + 1;
    next.lastReview = at;

    const bool inReview = before.state == CardState::Review;
    if (inReview && grade == Grade::Again)
        ++next.lapses;

    // Steps: the learning ones for a new or learning item, the relearning
    // ones after a lapse.
    const bool relearning = before.state == CardState::Review || before.state == CardState::Relearning;
    const std::vector<int>& steps = relearning ? p_.relearningSteps : p_.learningSteps;
    int minutes = 0;
    int nextStep = 0;
    const int step = before.state == CardState::New || inReview ? 0 : before.step;
    if (inReview) {
        if (grade == Grade::Again && !steps.empty())
            minutes = steps[0];
    } else if (!steps.empty() && step < static_cast<int>(steps.size())) {
        switch (grade) {
        case Grade::Again:
            minutes = steps[0];
            nextStep = 0;
            break;
        case Grade::Hard:
            minutes = steps.size() == 1 ? static_cast<int>(std::lround(steps[0] * 1.5))
                                        : static_cast<int>(std::lround((steps[0] + steps[1]) / 2.0));
            nextStep = step;
            break;
        case Grade::Good:
            if (step + 1 < static_cast<int>(steps.size())) {
                minutes = steps[static_cast<std::size_t>(step + 1)];
                nextStep = step + 1;
            }
            break;
        case Grade::Easy: break;
        }
    }

    if (minutes > 0 && minutes < 1440) {
        next.state = relearning ? CardState::Relearning : CardState::Learning;
        next.step = nextStep;
        next.scheduledDays = 0;
        next.due = at + minutes * Minute;
    } else {
        next.state = CardState::Review;
        next.step = 0;
        int interval = minutes >= 1440 ? minutes / 1440 : nextInterval(next.stability);
        next.scheduledDays = interval;
        next.due = minutes >= 1440 ? at + minutes * Minute : at + interval * Day;
    }
    return next;
}

MemoryState Fsrs::replay(std::span<const Review> reviews) const
{
    MemoryState state;
    for (const Review& r : reviews)
        state = review(state, r.grade, r.at);
    return state;
}

} // namespace study
