#pragma once

#include "Fsrs.h"

#include <vector>

namespace study {

// Fewer answers than this say too little about a learner to fit weights to.
constexpr int MinimumAnswersToFit = 400;

struct FitResult {
    FsrsParameters::Weights weights; // the fitted weights, or the start's when refused
    double lossBefore = 0;           // log loss of the start's weights on the history
    double lossAfter = 0;            // ... of the fitted ones
    bool better = false;             // lossAfter < lossBefore: only then use the weights
    int reviews = 0;                 // the answers in the history
};

// The mean log loss (binary cross-entropy) of FSRS-6's predicted
// retrievability against recall (a grade above Again) over every answer
// that follows an item's first on a later day; answers on the day of the
// one before them change the memory state by the short-term formula and
// are not predicted. Each history is one item's answers in time order.
// 0 when nothing is predicted.
double logLoss(const std::vector<std::vector<Review>>& histories, const FsrsParameters&);

// Fits the 21 weights to the histories as FSRS's optimizer does: the
// initial stabilities w0..w3 from the answers that follow a first one,
// then Adam on the log loss with the gradient in closed form, the weights
// clipped to their bounds after each step. Deterministic; the learning
// and relearning steps, retention and short-term setting of `start` are
// kept. The caller keeps its weights unless `better`. With fewer than
// MinimumAnswersToFit answers nothing is fitted: the start's weights come
// back, with `better` false.
FitResult fitWeights(const std::vector<std::vector<Review>>& histories, const FsrsParameters& start);

} // namespace study
