#pragma once

#include <cstdint>
#include <string>

#include "study/Item.h"
#include "study/Outcome.h"

// Answer s of the kill test's series: an item, an outcome, a time and a
// typed text that tell s again, so the database shows which answers landed.
namespace answerseries {

constexpr std::int64_t Start = 1'700'000'000;

inline study::Item item(int s)
{
    int form = s % 47;
    if (form >= 42) // the imperative has no "yo"
        ++form;
    return study::Item::ofForm(1 + s % 500, form);
}

inline study::Outcome outcome(int s)
{
    return static_cast<study::Outcome>(s % 3);
}

inline std::int64_t at(int s)
{
    return Start + 60 * std::int64_t(s);
}

inline std::u16string typed(int s)
{
    std::u16string text;
    for (char c : std::to_string(s))
        text += static_cast<char16_t>(c);
    return text;
}

} // namespace answerseries
