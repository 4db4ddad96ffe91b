/*
 * Relates file lengths in bytes to record numbers, in integers throughout.
 */
#include "RecordArithmetic.h"

namespace verbdata {

std::int64_t recordCount(std::int64_t length, std::int64_t recordLength)
{
    if (recordLength <= 0)
        return 0;
    const std::int64_t q = length / recordLength;
    const std::int64_t twiceRest = 2 * (length % recordLength);
    // At recordLength 1060, 2650 bytes tie at q = 2, which stays; 1590 tie at q = 1, which becomes
    // 2.
    if (twiceRest > recordLength || (twiceRest == recordLength && q % 2 != 0))
        return q + 1;
    return q;
}

bool isBeyondStored(std::int64_t n, std::int64_t length, std::int64_t recordLength)
{
    return n * recordLength > length;
}

} // namespace verbdata
