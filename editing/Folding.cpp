#include "Folding.h"

namespace editing {

namespace {

// The lower case of U+00C0..U+017F, then the letter without its accent.
// A letter without a decomposition into letter and accent (æ, ø, đ, ł,
// ß, þ ...) keeps its own form.
constexpr char16_t Latin1Lower[] = u"àáâãäåæçèéêëìíîïðñòóôõö×øùúûüýþßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ";
constexpr char16_t Latin1Base[] = u"aaaaaaæceeeeiiiiðnooooo×øuuuuyþßaaaaaaæceeeeiiiiðnooooo÷øuuuuyþy";
// U+0100..U+017F.
constexpr char16_t ExtendedABase[] = u"aaaaaaccccccccddđđeeeeeeeeeegggggggghhħħiiiiiiiiiıĳĳjjkkĸllllllŀŀłłnnnnnnŉŋŋooooooœœrrrrrrssssssssttttŧŧuuuuuuuuuuuuwwyyyzzzzzzſ";

static_assert(sizeof Latin1Lower / sizeof(char16_t) == 0x40 + 1);
static_assert(sizeof Latin1Base / sizeof(char16_t) == 0x40 + 1);
static_assert(sizeof ExtendedABase / sizeof(char16_t) == 0x80 + 1);

char16_t lower(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
    if (c >= 0xC0 && c <= 0xFF)
        return Latin1Lower[c - 0xC0];
    if (c >= 0x100 && c <= 0x17F) {
        // Pairs of capital and small letter, the capital first, except in
        // the two runs that start on a letter without a pair.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
            return c % 2 == 1 ? static_cast<char16_t>(c + 1) : c;
        if (c == 0x130)
            return u'i';
        if (c == 0x178)
            return u'ÿ';
        if (c == 0x138 || c == 0x149 || c == 0x17F || c == 0x131)
            return c;
        return c % 2 == 0 ? static_cast<char16_t>(c + 1) : c;
    }
    // Ǎ ǎ .. Ǜ ǜ (the pinyin vowels), Ǹ ǹ, Ǽ ǽ, Ḿ ḿ.
    if (c >= 0x1CD && c <= 0x1DC)
        return c % 2 == 1 ? static_cast<char16_t>(c + 1) : c;
    if (c == 0x1F8 || c == 0x1FC || c == 0x1E3E)
        return static_cast<char16_t>(c + 1);
    // Greek and Cyrillic capitals; the final sigma is a sigma.
    if ((c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x3C2)
        return 0x3C3;
    if (c >= 0x400 && c <= 0x40F)
        return static_cast<char16_t>(c + 0x50);
    // Roman numerals, full-width Latin capitals.
    if (c >= 0x2160 && c <= 0x216F)
        return static_cast<char16_t>(c + 0x10);
    if (c >= 0xFF21 && c <= 0xFF3A)
        return static_cast<char16_t>(c + 0x20);
    return c;
}

char16_t withoutAccent(char16_t c)
{
    if (c >= 0xC0 && c <= 0xFF)
        return Latin1Base[c - 0xC0];
    if (c >= 0x100 && c <= 0x17F)
        return ExtendedABase[c - 0x100];
    if (c >= 0x1CE && c <= 0x1DC) {
        // ǎ ǐ ǒ ǔ, then ǖ ǘ ǚ ǜ: u with diaeresis and a tone.
        constexpr char16_t Base[] = u"aiouuuuu";
        return Base[(c - 0x1CE) / 2];
    }
    if (c == 0x1F9)
        return u'n';
    if (c == 0x1FD)
        return u'æ';
    if (c == 0x1E3F)
        return u'm';
    return c;
}

} // namespace

char16_t foldForSearch(char16_t unit, bool ignoreAccents)
{
    const char16_t small = lower(unit);
    return ignoreAccents ? withoutAccent(small) : small;
}

std::u16string foldForSearch(std::u16string_view text, bool ignoreAccents)
{
    std::u16string folded(text);
    for (char16_t& unit : folded)
        unit = foldForSearch(unit, ignoreAccents);
    return folded;
}

} // namespace editing
