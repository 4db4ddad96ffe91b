/*
 * Scans the verdicts in field order, so each list holds ascending card field numbers, and is empty
 * when the infinitive was not a verb.
 */
#include "CardCheck.h"

namespace conjugation {

std::vector<int> CardCheck::differing() const
{
    std::vector<int> out;
    for (int i = 0; i < int(verdicts.size()); ++i)
        if (verdicts[std::size_t(i)] == Verdict::Differs)
            out.push_back(i);
    return out;
}

std::vector<int> CardCheck::notFilled() const
{
    std::vector<int> out;
    for (int i = 0; i < int(verdicts.size()); ++i)
        if (verdicts[std::size_t(i)] == Verdict::NotFilled)
            out.push_back(i);
    return out;
}

} // namespace conjugation
