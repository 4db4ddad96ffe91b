/*
 * Fits the scheduler's weights to past answers by lowering the log loss of the recall they
 * predict. One model template serves two purposes: with plain doubles it measures the loss, and
 * with dual numbers it yields the gradient as well. Fitting clips and measures the starting
 * weights, estimates the initial stabilities directly, then improves all the weights together in
 * batches and measures again. Each history is one item's answers in time order, and only an answer
 * on a later day than the one before it is predicted.
 */
#include "FsrsOptimizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <random>

namespace study {

namespace {

constexpr int N = FsrsParameters::WeightCount;
using Weights = FsrsParameters::Weights;

// A value and its derivatives by each weight: the loss's gradient comes
// out of the same pass that computes it (forward-mode differentiation).
struct Dual {
    // Here g[i] is the derivative of v by weight i.
    double v = 0;
    std::array<double, N> g{};

    Dual() = default;
    // A plain number converts to a constant whose derivatives are all zero, so formulas can mix
    // numbers and weights.
    Dual(double value)
        : v(value)
    {
    }
};

Dual operator+(const Dual& a, const Dual& b)
{
    Dual r(a.v + b.v);
    for (int i = 0; i < N; ++i)
        r.g[i] = a.g[i] + b.g[i];
    return r;
}
Dual operator-(const Dual& a, const Dual& b)
{
    Dual r(a.v - b.v);
    for (int i = 0; i < N; ++i)
        r.g[i] = a.g[i] - b.g[i];
    return r;
}
Dual operator-(const Dual& a)
{
    Dual r(-a.v);
    for (int i = 0; i < N; ++i)
        r.g[i] = -a.g[i];
    return r;
}
Dual operator*(const Dual& a, const Dual& b)
{
    Dual r(a.v * b.v);
    for (int i = 0; i < N; ++i)
        r.g[i] = a.g[i] * b.v + b.g[i] * a.v;
    return r;
}
Dual operator/(const Dual& a, const Dual& b)
{
    Dual r(a.v / b.v);
    // The quotient rule, written with the quotient already in r.v: (a' - q * b') / b.
    for (int i = 0; i < N; ++i)
        r.g[i] = (a.g[i] - r.v * b.g[i]) / b.v;
    return r;
}
// The value of f at a, whose derivative there is `slope`.
Dual chain(const Dual& a, double value, double slope)
{
    Dual r(value);
    for (int i = 0; i < N; ++i)
        r.g[i] = a.g[i] * slope;
    return r;
}
Dual exp(const Dual& a)
{
    const double e = std::exp(a.v);
    return chain(a, e, e);
}
Dual log(const Dual& a)
{
    return chain(a, std::log(a.v), 1 / a.v);
}
Dual pow(const Dual& a, const Dual& b)
{
    // Base and exponent may both depend on the weights, so both terms of the derivative are
    // needed. The base must be above zero for the logarithm and the division.
    const double p = std::pow(a.v, b.v);
    Dual r(p);
    const double la = std::log(a.v);
    for (int i = 0; i < N; ++i)
        r.g[i] = p * (b.g[i] * la + b.v * a.g[i] / a.v);
    return r;
}
// The two overloads let the templates below compare plain and dual numbers by value alone.
double value(double x)
{
    return x;
}
double value(const Dual& x)
{
    return x.v;
}
using std::exp;
using std::log;
using std::pow;

// min, max and clamp take the derivative of the side they keep: none
// where a bound holds.
template <class T>
T lower(const T& a, const T& b)
{
    // On a tie the first argument is kept, and its derivatives with it.
    return value(b) < value(a) ? b : a;
}
template <class T>
T upper(const T& a, const T& b)
{
    return value(b) > value(a) ? b : a;
}
template <class T>
T clampTo(const T& x, double low, double high)
{
    if (value(x) < low)
        return T(low);
    if (value(x) > high)
        return T(high);
    return x;
}

constexpr double MinStability = 0.001;
constexpr double MaxStability = 36500;

// FSRS-6's memory model as its optimizer trains it: the scheduler's
// formulas without the reference scheduler's rounding.
template <class T>
class Model {
public:
    // Terms that depend only on the weights are worked out once here, so a model must be rebuilt
    // whenever the weights change. The members are initialized in the order of their declaration:
    // w_ has to come before easyDifficulty_, and decay_ before factor_.
    Model(const std::array<T, N>& w, bool shortTerm)
        : w_(w)
        , shortTerm_(shortTerm)
        , decay_(-w[20])
        , factor_(pow(T(0.9), T(1) / decay_) - T(1))
        , easyDifficulty_(initialDifficulty(4))
        , recallScale_(exp(w[8]))
        , shortTermFloor_(exp(w[17] * w[18]))
    {
    }

    T initialStability(int grade) const { return clampTo(w_[grade - 1], MinStability, MaxStability); }
    // Left unclamped because the raw value for Easy is the target that difficulty reverts to;
    // first() clamps it for the item itself.
    T initialDifficulty(int grade) const { return w_[4] - exp(T(grade - 1) * w_[5]) + T(1); }
    T retrievability(double days, const T& s) const { return pow(T(1) + factor_ * T(days) / s, decay_); }

    void first(int grade, T& s, T& d) const
    {
        s = initialStability(grade);
        d = clampTo(initialDifficulty(grade), 1, 10);
    }

    // The memory state after an answer `days` after the one before.
    void next(double days, const T& r, int grade, T& s, T& d) const
    {
        const auto& w = w_;
        // The new stability is held apart until the end, since it must come from the old s and d.
        T ns;
        if (days == 0 && shortTerm_) {
            const T sinc = pow(s, -w[19]) * exp(w[17] * (T(grade - 3) + w[18]));
            ns = s * (grade >= 2 ? upper(sinc, T(1)) : sinc);
        } else if (grade == 1) {
            const T fail = w[11] * pow(d, -w[12]) * (pow(s + T(1), w[13]) - T(1)) * exp((T(1) - r) * w[14]);
            // A lapse leaves at most the old stability divided by the growth of one Good step, as
            // in the scheduler.
            ns = shortTerm_ ? lower(fail, s / shortTermFloor_) : fail;
        } else {
            // With r at 1 the gain is zero, so a same-day pass without short-term scheduling
            // leaves stability unchanged.
            T gain = recallScale_ * (T(11) - d) * pow(s, -w[9]) * (exp((T(1) - r) * w[10]) - T(1));
            if (grade == 2)
                gain = gain * w[15];
            if (grade == 4)
                gain = gain * w[16];
            ns = s * (T(1) + gain);
        }
        const T delta = -w[6] * T(grade - 3);
        const T damped = d + delta * (T(10) - d) / T(9);
        d = clampTo(w[7] * easyDifficulty_ + (T(1) - w[7]) * damped, 1, 10);
        s = clampTo(ns, MinStability, MaxStability);
    }

private:
    std::array<T, N> w_;
    bool shortTerm_;
    T decay_;
    T factor_;
    T easyDifficulty_;
    T recallScale_;
    T shortTermFloor_;
};

// These limits keep the logarithms finite: one badly wrong prediction costs at most about 9.21,
// which is -ln(0.0001).
constexpr double MinR = 0.0001;
constexpr double MaxR = 0.9999;

// Adds one item's losses to `loss` and counts them in `count`.
template <class T>
void itemLoss(const Model<T>& model, const std::vector<Review>& history, T& loss, int& count)
{
    if (history.empty())
        return;
    // The first answer only sets the starting state; there is nothing to predict it from.
    T s, d;
    model.first(static_cast<int>(history[0].grade), s, d);
    for (std::size_t i = 1; i < history.size(); ++i) {
        const int grade = static_cast<int>(history[i].grade);
        const double days = std::max(0, Fsrs::elapsedDays(history[i - 1].at, history[i].at));
        // A same-day answer adds no loss but still moves the memory state, with recall taken as 1.
        T r(1);
        if (days > 0) {
            r = model.retrievability(days, s);
            // Only the loss uses the limited value. The state below moves on with r itself, as in
            // the scheduler.
            const T p = clampTo(r, MinR, MaxR);
            loss = loss - (grade > 1 ? log(p) : log(T(1) - p));
            ++count;
        }
        model.next(days, r, grade, s, d);
    }
}

int answersIn(const std::vector<std::vector<Review>>& histories)
{
    std::size_t n = 0;
    for (const auto& h : histories)
        n += h.size();
    // The cap keeps the conversion to int in range.
    return static_cast<int>(std::min<std::size_t>(n, INT32_MAX));
}

double forgetting(double days, double s, double decay)
{
    // Here decay is w20 itself, a positive number, unlike the model's decay_, which holds it
    // negated.
    const double factor = std::pow(0.9, 1 / -decay) - 1;
    return std::pow(1 + factor * days / s, -decay);
}

// FSRS's pretraining of the initial stabilities: for each first grade,
// the stability whose forgetting curve best predicts the next answer on a
// later day, pulled towards the start's by |s - s0| / 16 so that a few
// answers move it little. Later grades never start weaker than earlier ones.
void pretrain(const std::vector<std::vector<Review>>& histories, Weights& w)
{
    struct Point {
        double days;
        bool recalled;
    };
    std::array<std::vector<Point>, 4> points;
    for (const auto& h : histories) {
        if (h.empty())
            continue;
        for (std::size_t i = 1; i < h.size(); ++i) {
            // Days count from the first answer, and the first answer on a later day is the one
            // used. Same-day answers in between are passed over, and an item without a later day
            // gives no point.
            const int days = Fsrs::elapsedDays(h[0].at, h[i].at);
            if (days > 0) {
                points[static_cast<std::size_t>(static_cast<int>(h[0].grade) - 1)].push_back(
                    {static_cast<double>(days), h[i].grade != Grade::Again});
                break;
            }
        }
    }
    const double decay = w[20];
    for (int g = 0; g < 4; ++g) {
        // A grade without data keeps its starting value, though the pass at the end may still
        // raise it.
        if (points[g].empty())
            continue;
        const double start = w[g];
        const auto objective = [&](double logS) {
            // Searching over the logarithm keeps the stability positive and treats small and large
            // values in proportion.
            const double s = std::exp(logS);
            double loss = std::abs(s - start) / 16;
            for (const Point& p : points[g]) {
                const double r = std::clamp(forgetting(p.days, s, decay), MinR, MaxR);
                loss -= p.recalled ? std::log(r) : std::log(1 - r);
            }
            return loss;
        };
        // Golden-section search over log stability within the bounds.
        double a = std::log(FsrsWeightBounds[g].low);
        double b = std::log(FsrsWeightBounds[g].high);
        const double ratio = (std::sqrt(5.0) - 1) / 2;
        double c = b - ratio * (b - a);
        double e = a + ratio * (b - a);
        double fc = objective(c);
        double fe = objective(e);
        // Each round drops the outer part beside the worse inner point and reuses the other, so it
        // needs just one new evaluation. The range shrinks to about 0.618 of its width each time,
        // which after 60 rounds leaves less than 1e-11.
        for (int i = 0; i < 60; ++i) {
            if (fc < fe) {
                b = e;
                e = c;
                fe = fc;
                c = b - ratio * (b - a);
                fc = objective(c);
            } else {
                a = c;
                c = e;
                fc = fe;
                e = a + ratio * (b - a);
                fe = objective(e);
            }
        }
        w[g] = std::exp((a + b) / 2);
    }
    // A running maximum: 2, 1, 3, 2.5 becomes 2, 2, 3, 3.
    for (int g = 1; g < 4; ++g)
        w[g] = std::max(w[g], w[g - 1]);
}

} // namespace

double logLoss(const std::vector<std::vector<Review>>& histories, const FsrsParameters& parameters)
{
    // The weights are clipped as the scheduler would clip them, so the loss describes the weights
    // it would really use.
    const Weights w = clipWeights(parameters.w, static_cast<int>(parameters.relearningSteps.size()), parameters.shortTerm);
    const Model<double> model(w, parameters.shortTerm);
    double loss = 0;
    int count = 0;
    for (const auto& h : histories)
        itemLoss(model, h, loss, count);
    // The mean is taken over predicted answers, not all answers, and is 0 when there are none.
    return count ? loss / count : 0;
}

FitResult fitWeights(const std::vector<std::vector<Review>>& histories, const FsrsParameters& start)
{
    const int relearning = static_cast<int>(start.relearningSteps.size());
    FitResult result;
    result.weights = clipWeights(start.w, relearning, start.shortTerm);
    result.reviews = answersIn(histories);
    FsrsParameters parameters = start;
    parameters.w = result.weights;
    result.lossBefore = logLoss(histories, parameters);
    result.lossAfter = result.lossBefore;
    if (result.reviews < MinimumAnswersToFit)
        return result;

    // Work goes on in a copy, so the early return below still hands back the clipped starting
    // weights with their own loss.
    Weights w = result.weights;
    pretrain(histories, w);
    w = clipWeights(w, relearning, start.shortTerm);

    // Batches of about 512 predicted answers, the items in an order shuffled
    // from a fixed seed each epoch; five epochs as FSRS trains, more on a
    // small history so that it takes 150 steps at least, with the learning
    // rate falling from 0.04 along a cosine.
    std::vector<int> order(histories.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> targets(histories.size(), 0);
    int totalTargets = 0;
    for (std::size_t i = 0; i < histories.size(); ++i) {
        const auto& h = histories[i];
        for (std::size_t j = 1; j < h.size(); ++j)
            targets[i] += Fsrs::elapsedDays(h[j - 1].at, h[j].at) > 0;
        totalTargets += targets[i];
    }
    if (totalTargets == 0)
        return result;
    constexpr int BatchSize = 512;
    // Both divisions round up. With 2000 predicted answers there are 4 batches an epoch and 38
    // epochs, so 152 steps.
    const int batchesPerEpoch = std::max(1, (totalTargets + BatchSize - 1) / BatchSize);
    const int epochs = std::max(5, (150 + batchesPerEpoch - 1) / batchesPerEpoch);
    const int totalSteps = epochs * batchesPerEpoch;
    constexpr double LearningRate = 0.04;
    constexpr double Beta1 = 0.9;
    constexpr double Beta2 = 0.999;
    constexpr double Epsilon = 1e-8;

    // Running averages of the gradient and of its square, as the Adam method keeps them; they
    // carry over from batch to batch and from epoch to epoch.
    std::array<double, N> m{};
    std::array<double, N> v{};
    std::mt19937 random(2023);
    int step = 0;
    const auto update = [&](const Dual& loss, int count) {
        // The step is counted before use because the corrections below divide by 1 - Beta^step,
        // which would be zero at step 0. The rate uses step - 1, so it starts at the full 0.04 and
        // is half that midway.
        ++step;
        const double rate = LearningRate * 0.5 * (1 + std::cos(std::numbers::pi * (step - 1) / totalSteps));
        for (int i = 0; i < N; ++i) {
            const double grad = loss.g[i] / count;
            m[i] = Beta1 * m[i] + (1 - Beta1) * grad;
            v[i] = Beta2 * v[i] + (1 - Beta2) * grad * grad;
            // The averages start at zero and are too small at first. Dividing corrects this: at
            // step 1, mHat is exactly the gradient.
            const double mHat = m[i] / (1 - std::pow(Beta1, step));
            const double vHat = v[i] / (1 - std::pow(Beta2, step));
            w[i] -= rate * mHat / (std::sqrt(vHat) + Epsilon);
        }
        // Clipping after each step keeps the next batch's model within the bounds, where its
        // logarithms and divisions are defined.
        w = clipWeights(w, relearning, start.shortTerm);
    };
    for (int epoch = 0; epoch < epochs; ++epoch) {
        // Fisher-Yates with the standard engine: the same order everywhere.
        for (std::size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[random() % i]);
        std::size_t next = 0;
        while (next < order.size()) {
            std::array<Dual, N> dw;
            for (int i = 0; i < N; ++i) {
                dw[i] = Dual(w[i]);
                // Each weight has derivative 1 by itself and 0 by the others, which makes
                // loss.g[i] the derivative by w[i].
                dw[i].g[i] = 1;
            }
            const Model<Dual> model(dw, start.shortTerm);
            Dual loss;
            int count = 0;
            // An item is never split, so a batch may run past 512. An epoch therefore takes no
            // more updates than planned, and the cosine does not turn upwards again.
            while (next < order.size() && count < BatchSize) {
                const int item = order[next++];
                // An item without a predicted answer would cost time and add nothing.
                if (targets[item])
                    itemLoss(model, histories[item], loss, count);
            }
            // The last batch may hold only items without predictions, and the update divides by
            // count.
            if (count)
                update(loss, count);
        }
    }

    parameters.w = w;
    result.weights = w;
    // Measured over the whole set of histories, like lossBefore, so the two can be compared.
    result.lossAfter = logLoss(histories, parameters);
    // The fitted weights are returned even when they are no improvement, so a caller has to look
    // at this flag before adopting them.
    result.better = result.lossAfter < result.lossBefore;
    return result;
}

} // namespace study
