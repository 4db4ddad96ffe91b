/*
 * Updates an item's SM-2 state in whole numbers, working on a copy.
 */
#include "Sm2.h"

#include <algorithm>
#include <stdexcept>

namespace study {

int Sm2::easinessChange(int quality)
{
    if (quality < 0 || quality > 5)
        throw std::invalid_argument("SM-2 quality outside 0..5");
    // 0.1 - d(0.08 + 0.02d), d = 5 - q, times 100.
    const int d = 5 - quality;
    // For example, q = 5 gives 10, q = 4 gives 10 - 1 * 10 = 0, and q = 3 gives 10 - 2 * 12 = -14.
    return 10 - d * (8 + 2 * d);
}

Sm2State Sm2::review(const Sm2State& state, int quality)
{
    // Called before the failure branch, so that a quality out of range throws instead of passing
    // as a failure.
    const int change = easinessChange(quality);
    Sm2State next = state;
    if (quality < LowestPassingQuality) {
        next.repetitions = 1;
        next.intervalDays = 1;
        return next;
    }
    next.repetitions = state.repetitions + 1;
    if (next.repetitions == 1)
        next.intervalDays = 1;
    else if (next.repetitions == 2)
        next.intervalDays = 6;
    else { // ceil(I * EF / 100), exactly
        // Adding 99 rounds up: 6 * 236 = 1416, plus 99 is 1515, giving 15 days.
        const long long days = (static_cast<long long>(state.intervalDays) * state.easiness + 99) / 100;
        next.intervalDays = static_cast<int>(std::min<long long>(days, LongestIntervalDays));
    }
    next.easiness = std::max(LeastEasiness, state.easiness + change);
    return next;
}

} // namespace study
