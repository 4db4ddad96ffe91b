#include "Orthography.h"

#include <array>

namespace conjugation::orthography {
namespace {

bool isWeak(char16_t c) { return c == u'i' || c == u'u' || c == u'ü'; }

// A "u" between q or g and e/i is no vowel of its own ("que", "sigue").
bool silentU(std::u16string_view w, size_t i)
{
    if (w[i] != u'u' || i == 0 || i + 1 >= w.size())
        return false;
    char16_t before = w[i - 1];
    char16_t after = plain(w[i + 1]);
    return before == u'q' || (before == u'g' && (after == u'e' || after == u'i'));
}

bool vowelAt(std::u16string_view w, size_t i)
{
    char16_t c = w[i];
    if (c == u'y')
        // Only a final "y" after a vowel closes a diphthong ("doy", "estoy").
        return i + 1 == w.size() && i > 0 && isVowel(w[i - 1]);
    return isVowel(c) && !silentU(w, i);
}

// Strong vowels and accented i/u never share a syllable with each other.
bool breaksDiphthong(char16_t c) { return isStrong(c) || c == u'í' || c == u'ú'; }

struct Nucleus {
    int first;
    int last;
};

constexpr int MaxNuclei = 24;

int nuclei(std::u16string_view w, std::array<Nucleus, MaxNuclei>& out)
{
    int n = 0;
    int prev = -1; // the vowel just before, when adjacent
    for (size_t i = 0; i < w.size(); ++i) {
        if (!vowelAt(w, i)) {
            prev = -1;
            continue;
        }
        bool join = prev >= 0 && !(breaksDiphthong(w[size_t(prev)]) && breaksDiphthong(w[i]));
        if (join) {
            out[size_t(n - 1)].last = int(i);
        } else if (n < MaxNuclei) {
            out[size_t(n++)] = {int(i), int(i)};
        }
        prev = int(i);
    }
    return n;
}

// The vowel of a syllable that takes its accent: the strong one, or the
// second of two weak ones ("cuí", "huí").
int mainVowel(std::u16string_view w, const Nucleus& nu)
{
    for (int i = nu.first; i <= nu.last; ++i)
        if (w[size_t(i)] == u'í' || w[size_t(i)] == u'ú' || w[size_t(i)] == u'á' || w[size_t(i)] == u'é' ||
            w[size_t(i)] == u'ó')
            return i;
    for (int i = nu.first; i <= nu.last; ++i)
        if (isStrong(w[size_t(i)]))
            return i;
    return nu.last;
}

bool endsInVowelNS(std::u16string_view w)
{
    if (w.empty())
        return false;
    char16_t c = w.back();
    return (isVowel(c) && c != u'y') || c == u'n' || c == u's';
}

// A stressed i/u beside a strong vowel, even across an "h" ("prohíbo",
// "rehíce"), is a hiatus that only the accent shows.
bool hiatus(std::u16string_view w, int s)
{
    char16_t c = plain(w[size_t(s)]);
    if (c != u'i' && c != u'u')
        return false;
    auto strongAt = [&](int i) { return i >= 0 && size_t(i) < w.size() && isStrong(w[size_t(i)]); };
    auto hAt = [&](int i) { return i >= 0 && size_t(i) < w.size() && w[size_t(i)] == u'h'; };
    return strongAt(s - 1) || strongAt(s + 1) || (hAt(s - 1) && strongAt(s - 2)) || (hAt(s + 1) && strongAt(s + 2));
}

} // namespace

bool isVowel(char16_t c)
{
    switch (c) {
    case u'a': case u'e': case u'i': case u'o': case u'u':
    case u'á': case u'é': case u'í': case u'ó': case u'ú': case u'ü':
        return true;
    default:
        return false;
    }
}

bool isStrong(char16_t c)
{
    return c == u'a' || c == u'e' || c == u'o' || c == u'á' || c == u'é' || c == u'ó';
}

char16_t plain(char16_t c)
{
    switch (c) {
    case u'á': return u'a';
    case u'é': return u'e';
    case u'í': return u'i';
    case u'ó': return u'o';
    case u'ú': return u'u';
    default: return c;
    }
}

char16_t accented(char16_t c)
{
    switch (c) {
    case u'a': return u'á';
    case u'e': return u'é';
    case u'i': return u'í';
    case u'o': return u'ó';
    case u'u': case u'ü': return u'ú';
    default: return c;
    }
}

std::u16string withoutAccents(std::u16string_view word)
{
    std::u16string out(word);
    for (char16_t& c : out)
        c = plain(c);
    return out;
}

int stressedLetter(std::u16string_view w)
{
    for (size_t i = 0; i < w.size(); ++i)
        if (plain(w[i]) != w[i])
            return int(i);
    std::array<Nucleus, MaxNuclei> nu;
    int n = nuclei(w, nu);
    if (n == 0)
        return -1;
    int k = (endsInVowelNS(w) && n >= 2) ? n - 2 : n - 1;
    return mainVowel(w, nu[size_t(k)]);
}

std::u16string writeStress(std::u16string_view word, int s)
{
    std::u16string w = withoutAccents(word);
    if (s < 0 || size_t(s) >= w.size())
        return w;
    if (hiatus(w, s)) {
        w[size_t(s)] = accented(w[size_t(s)]);
        return w;
    }
    std::array<Nucleus, MaxNuclei> nu;
    int n = nuclei(w, nu);
    int k = -1;
    for (int i = 0; i < n; ++i)
        if (nu[size_t(i)].first <= s && s <= nu[size_t(i)].last)
            k = i;
    if (k < 0)
        return w;
    int fromEnd = n - k;
    bool accent = fromEnd >= 3 || (fromEnd == 2 && !endsInVowelNS(w)) || (fromEnd == 1 && n > 1 && endsInVowelNS(w));
    if (accent)
        w[size_t(s)] = accented(w[size_t(s)]);
    return w;
}

std::u16string formerSpelling(std::u16string_view word, int s)
{
    // Most forms have vowels enough for two syllables: no copy for them.
    int vowels = 0;
    for (char16_t c : word)
        vowels += isVowel(c) ? 1 : 0;
    if (vowels < 2 || vowels > 4) // g-u-i-á-i-s: four letters, one syllable
        return {};
    std::u16string w = withoutAccents(word);
    if (s <= 0 || size_t(s) >= w.size())
        return {};
    std::array<Nucleus, MaxNuclei> nu;
    if (nuclei(w, nu) != 1 || s == nu[0].first)
        return {};
    // Only a weak vowel before the stressed one could be heard apart.
    char16_t before = w[size_t(s - 1)];
    if (!isWeak(before) || !vowelAt(w, size_t(s - 1)))
        return {};
    w[size_t(s)] = accented(w[size_t(s)]);
    return w;
}

bool isMonosyllable(std::u16string_view word)
{
    bool seen = false;   // a syllable's vowels were met
    bool inside = false; // and the last letter was one of them
    char16_t last = 0;
    for (char16_t c : word) {
        if (!isVowel(c)) {
            inside = false;
            continue;
        }
        if (seen && !inside)
            return false;
        if (inside && breaksDiphthong(last) && breaksDiphthong(c))
            return false;
        seen = inside = true;
        last = c;
    }
    return true;
}

int syllableCount(std::u16string_view word)
{
    std::array<Nucleus, MaxNuclei> nu;
    return nuclei(word, nu);
}

} // namespace conjugation::orthography
