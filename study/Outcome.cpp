/*
 * Judges a typed answer against the expected form. Both texts are first normalised for case and
 * blanks; only if they still differ are accents stripped from the two and the rest compared. The
 * outcome is then turned into the grade the scheduler takes.
 */
#include "Outcome.h"

#include <string>

namespace study {

namespace {

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000' || c == u'\u00A0';
}

char16_t lower(char16_t c)
{
    // Adding 0x20 gives the small letter in both ranges, as À (U+00C0) becomes à (U+00E0); U+00D7
    // is the multiplication sign and has no small form.
    if ((c >= u'A' && c <= u'Z') || (c >= u'\u00C0' && c <= u'\u00DE' && c != u'\u00D7'))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

char16_t withoutAccent(char16_t c)
{
    switch (c) {
    case u'á': case u'à': case u'â': case u'ä': return u'a';
    case u'é': case u'è': case u'ê': case u'ë': return u'e';
    case u'í': case u'ì': case u'î': case u'ï': return u'i';
    case u'ó': case u'ò': case u'ô': case u'ö': return u'o';
    case u'ú': case u'ù': case u'û': case u'ü': return u'u';
    case u'ñ': return u'n';
    default: return c;
    }
}

std::u16string stripped(std::u16string text)
{
    for (char16_t& c : text)
        c = withoutAccent(c);
    return text;
}

} // namespace

std::u16string normalisedAnswer(std::u16string_view text)
{
    std::u16string out;
    bool blank = false;
    for (char16_t c : text) {
        if (isBlank(c) || c == u'\0') {
            // The blank is only remembered, and written before the next letter, so trailing blanks
            // are never written; leading ones are dropped because out is still empty.
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += u' ';
        blank = false;
        out += lower(c);
    }
    return out;
}

Outcome judgeAnswer(std::u16string_view typed, std::u16string_view expected)
{
    const std::u16string a = normalisedAnswer(typed);
    const std::u16string b = normalisedAnswer(expected);
    if (a == b)
        return Outcome::Right;
    if (stripped(a) == stripped(b))
        return Outcome::AccentOnly;
    return Outcome::Wrong;
}

Grade gradeOf(Outcome outcome, bool accentCountsAsRight)
{
    switch (outcome) {
    case Outcome::Right: return Grade::Good;
    case Outcome::AccentOnly: return accentCountsAsRight ? Grade::Hard : Grade::Again;
    case Outcome::Wrong: return Grade::Again;
    }
    // Reached only by a value outside the enumerators, which counts as a failure.
    return Grade::Again;
}

} // namespace study
