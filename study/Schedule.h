#pragma once

#include <cstdint>
#include <optional>

#include "Sm2.h"

namespace study {

// When an item is asked next: SM-2's state plus the same-day repeats.
//
// SM-2's last step: "after each repetition session of a given day repeat
// again all items that scored below four ... until all of these items score
// at least four." So an answer of quality < 4 (wrong, or right but for an
// accent) brings the item back ten minutes later, in the next drill, until
// it is answered right; those repeats change neither EF nor the interval,
// and once one scores >= 4 the item waits for its SM-2 date. A repeat asked
// on or after that date is a full repetition again.
struct Schedule {
    static constexpr std::int64_t Day = 86400;
    static constexpr std::int64_t RepeatDelaySeconds = 600;
    static constexpr int LowestGoodQuality = 4;

    Sm2State sm2;
    // Unix seconds of the last SM-2 repetition (same-day repeats left out).
    std::int64_t reviewedAt = 0;
    // Unix seconds from which the item is due.
    std::int64_t due = 0;
    bool repeatToday = false;

    std::int64_t nextRepetition() const { return reviewedAt + sm2.intervalDays * Day; }

    // The schedule after an answer of quality q (0..5) given at `at`, to an
    // item with schedule `before` (none for a new item, or one whose form
    // was edited since).
    static Schedule after(const std::optional<Schedule>& before, int quality, std::int64_t at);

    bool operator==(const Schedule&) const = default;
};

} // namespace study
