#pragma once

#include <array>
#include <string>
#include <vector>

#include "vocabulary/RecordLayout.h"

namespace conjugation {

// The card's 53 fields as one verb's rules give them, each with the other
// spellings a check accepts for it.
struct Forms {
    static constexpr int FieldCount = vocabulary::FieldCount;
    std::array<std::u16string, FieldCount> field;
    std::array<std::vector<std::u16string>, FieldCount> variants;

    void addVariant(int index, std::u16string text);
};

} // namespace conjugation
