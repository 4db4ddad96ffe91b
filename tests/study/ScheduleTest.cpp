// SM-2's same-day repeats: answers below quality 4 come back ten minutes
// later until one scores at least 4, without moving EF or the interval.

#include <optional>

#include <gtest/gtest.h>

#include "study/Schedule.h"
#include "support/CaseName.h"

using study::Schedule;
using study::Sm2State;

namespace {

constexpr std::int64_t T = 1'700'000'000;
constexpr std::int64_t Day = Schedule::Day;
constexpr std::int64_t Repeat = Schedule::RepeatDelaySeconds;

struct Case {
    const char* name;
    std::optional<Schedule> before;
    int quality;
    std::int64_t at;
    Schedule expected;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ScheduleAfter : public testing::TestWithParam<Case> {};

TEST_P(ScheduleAfter, Answer)
{
    const Case& c = GetParam();
    const Schedule after = Schedule::after(c.before, c.quality, c.at);
    EXPECT_EQ(after.sm2, c.expected.sm2);
    EXPECT_EQ(after.reviewedAt, c.expected.reviewedAt);
    EXPECT_EQ(after.due, c.expected.due);
    EXPECT_EQ(after.repeatToday, c.expected.repeatToday);
}

// A new item answered wrong at T: SM-2 says one day, and it repeats today.
const Schedule failedAtT{{1, 250, 1}, T, T + Repeat, true};
// Two repetitions done, the second six days ago: due at T.
const Schedule settled{{2, 270, 6}, T - 6 * Day, T, false};

INSTANTIATE_TEST_SUITE_P(Cases, ScheduleAfter,
    testing::Values(
        Case{"NewRight", std::nullopt, 5, T, {{1, 260, 1}, T, T + Day, false}},
        Case{"NewWrong", std::nullopt, 1, T, failedAtT},
        // q = 3 passes (EF lowered, repetitions go on) but is below 4: repeat.
        Case{"NewAccentCountedRight", std::nullopt, 3, T, {{1, 236, 1}, T, T + Repeat, true}},
        // The repeat scored 4 or more: back to the SM-2 date, nothing else moves.
        Case{"RepeatRight", failedAtT, 5, T + 700, {{1, 250, 1}, T, T + Day, false}},
        Case{"RepeatFour", failedAtT, 4, T + 700, {{1, 250, 1}, T, T + Day, false}},
        // Below 4 again: another ten minutes; EF is not lowered by a repeat.
        Case{"RepeatAccent", failedAtT, 3, T + 700, {{1, 250, 1}, T, T + 700 + Repeat, true}},
        Case{"RepeatWrong", failedAtT, 0, T + 700, {{1, 250, 1}, T, T + 700 + Repeat, true}},
        // Not repeated until the SM-2 date had come: a full repetition then.
        Case{"RepeatOnItsDay", failedAtT, 5, T + Day, {{2, 260, 6}, T + Day, T + 7 * Day, false}},
        Case{"DueRight", settled, 5, T, {{3, 280, 17}, T, T + 17 * Day, false}},
        Case{"DueWrong", settled, 1, T, {{1, 270, 1}, T, T + Repeat, true}}), support::caseName);

} // namespace
