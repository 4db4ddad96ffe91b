/*
 * Collects the other accepted spellings of a field, leaving out blanks and repeats so callers need
 * not check.
 */
#include "Forms.h"

#include <algorithm>

namespace conjugation {

void Forms::addVariant(int index, std::u16string text)
{
    auto& list = variants[std::size_t(index)];
    // Compares with the field as it stands now, so a field must be set before its variants are
    // added.
    if (text.empty() || text == field[std::size_t(index)] || std::find(list.begin(), list.end(), text) != list.end())
        return;
    list.push_back(std::move(text));
}

} // namespace conjugation
