#include <gtest/gtest.h>

#include <cstdint>

#include "verbdata/RecordArithmetic.h"

namespace {

constexpr std::int64_t L = 1060;

TEST(RecordArithmetic, CountRoundsTheQuotientHalfToEven)
{
    const struct {
        std::int64_t length;
        std::int64_t count;
    } cases[] = {
        {0, 0},           {529, 0},          {530, 0},         {531, 1},      {L, 1},
        {1589, 1},        {1590, 2},         {1591, 2},        {2 * L, 2},    {2649, 2},
        {2650, 2},        {2651, 3},         {3 * L, 3},       {3710, 4},     {5300, 5},
        {32767 * L, 32767}, {32767 * L + 530, 32768}, {32766 * L + 530, 32766},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verbdata::recordCount(c.length, L), c.count) << c.length << " bytes";
}

TEST(RecordArithmetic, StoredTestComparesWithTheExactQuotient)
{
    const struct {
        std::int64_t n;
        std::int64_t length;
        bool beyond;
    } cases[] = {
        {1, 0, true},     {1, 530, true},   {1, L, false},    {2, L, true},     {1, 1590, false},
        {2, 1590, true},  {2, 2650, false}, {3, 2650, true},  {3, 3 * L, false}, {4, 3 * L, true},
        {5, 5300, false}, {6, 5300, true},  {32767, 32767 * L, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verbdata::isBeyondStored(c.n, c.length, L), c.beyond) << "record " << c.n << " of " << c.length << " bytes";
}

} // namespace
