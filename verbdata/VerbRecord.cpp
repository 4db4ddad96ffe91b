/*
 * Cuts or pads text to a record's fixed slots and strips that filling again for reading; setField
 * and fixedWidth share one fill, so both cut alike.
 */
#include "VerbRecord.h"

#include <stdexcept>

namespace verbdata {

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

void fill(std::array<char16_t, VerbRecord::FieldWidth>& slot, std::u16string_view text)
{
    const std::size_t width = VerbRecord::FieldWidth;
    // For 25 units n starts at 20; if text[19] is a high surrogate, n drops to 19 and slot[19]
    // becomes a blank.
    std::size_t n = text.size() < width ? text.size() : width;
    // Cutting between the halves of a pair would leave half a character.
    if (n == width && text.size() > width && isHighSurrogate(text[width - 1]))
        --n;
    std::size_t i = 0;
    for (; i < n; ++i)
        slot[i] = text[i];
    for (; i < width; ++i)
        slot[i] = u' ';
}

void checkIndex(int index)
{
    if (index < 0 || index >= VerbRecord::FieldCount)
        throw std::out_of_range("field index out of range");
}

} // namespace

void VerbRecord::setField(int index, std::u16string_view text)
{
    checkIndex(index);
    fill(fields_[index], text);
}

std::u16string VerbRecord::field(int index) const
{
    return std::u16string(fieldView(index));
}

// The view points into this record, so it must not outlive it, and a later setField on the same
// index shows through it.
std::u16string_view VerbRecord::fieldView(int index) const
{
    checkIndex(index);
    return std::u16string_view(fields_[index].data(), FieldWidth);
}

std::u16string fixedWidth(std::u16string_view text)
{
    std::array<char16_t, VerbRecord::FieldWidth> slot{};
    fill(slot, text);
    return std::u16string(slot.data(), slot.size());
}

std::u16string_view withoutFilling(std::u16string_view text)
{
    std::size_t n = text.size();
    // A never assigned field, all U+0000, thus comes out empty just as a blank one does.
    while (n > 0 && (text[n - 1] == u' ' || text[n - 1] == u'\0'))
        --n;
    return text.substr(0, n);
}

std::u16string_view trimmed(std::u16string_view text)
{
    text = withoutFilling(text);
    while (!text.empty() && text.front() == u' ')
        text.remove_prefix(1);
    return text;
}

} // namespace verbdata
