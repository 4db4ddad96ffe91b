/*
 * Computes when an item is due next, by a full SM-2 repetition or by a same-day repeat.
 */
#include "Schedule.h"

namespace study {

Schedule Schedule::after(const std::optional<Schedule>& before, int quality, std::int64_t at)
{
    if (before && before->repeatToday && at < before->nextRepetition()) {
        Sm2::easinessChange(quality); // the same check of q as a repetition
        // The copy keeps reviewedAt, so nextRepetition() still counts from the last full
        // repetition, however many repeats come between.
        Schedule next = *before;
        next.repeatToday = quality < LowestGoodQuality;
        next.due = next.repeatToday ? at + RepeatDelaySeconds : next.nextRepetition();
        return next;
    }
    Schedule next;
    next.sm2 = Sm2::review(before ? before->sm2 : Sm2State{}, quality);
    next.reviewedAt = at;
    next.repeatToday = quality < LowestGoodQuality;
    next.due = next.repeatToday ? at + RepeatDelaySeconds : next.nextRepetition();
    return next;
}

} // namespace study
