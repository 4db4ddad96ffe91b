#pragma once

namespace study {

// Where an item stands in SuperMemo 2.
struct Sm2State {
    // Repetitions in the current series; 0 before the item's first answer.
    int repetitions = 0;
    // The E-Factor in hundredths (250 is 2.5). Every change the formula
    // makes is a whole number of hundredths, so integers keep it exact and
    // the rounding of intervals never depends on floating-point error.
    int easiness = 250;
    // Days until the next repetition, I(n).
    int intervalDays = 0;

    bool operator==(const Sm2State&) const = default;
};

// SuperMemo 2, as P. A. Wozniak published it (1987; "Optimization of
// learning", 1990, ch. 3.2), read literally:
//   I(1) = 1 day, I(2) = 6 days, I(n) = I(n-1) * EF for n > 2, a fraction
//   rounded up ("round it up to the nearest integer"), with EF the item's
//   E-Factor as this repetition finds it;
//   after a response of quality q >= 3, EF' = EF + (0.1 - (5-q)(0.08 + (5-q)0.02)),
//   never below 1.3;
//   q < 3 starts the repetitions again from I(1) "without changing the
//   E-Factor": this is the variant where a failure leaves EF as it was.
// The failed answer counts as the first repetition of the new series, as
// a first answer does for a new item, so the intervals after it are I(1),
// I(2), ... "as if the item was memorized anew".
// (The widely copied retelling instead rounds to nearest, lowers EF on
// failures too, and repeats I(1) twice after a failure.)
class Sm2 {
public:
    static constexpr int InitialEasiness = 250;
    static constexpr int LeastEasiness = 130;
    static constexpr int LowestPassingQuality = 3;
    // Intervals stop growing at about a hundred years, so the arithmetic
    // on times never overflows; nobody waits for that.
    static constexpr int LongestIntervalDays = 36500;

    // The state after a response of quality q (0..5) to an item in `state`.
    static Sm2State review(const Sm2State& state, int quality);

    // The formula's change to EF for q, in hundredths.
    static int easinessChange(int quality);
};

} // namespace study
