/*
 * Converts between UTF-8 bytes and UTF-16 text, and measures how well bytes read as UTF-8.
 * Checking, counting and decoding all step over runs of ASCII first, then ask sequence() for the
 * next character or for the size of the ill-formed part to pass. The counter and the decoder step
 * by the same sizes, so their numbers of ill-formed sequences agree. Writing goes through putUtf8,
 * which the string versions wrap with a buffer sized for the worst case.
 */
#include "Utf8.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace exchange {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// The length of the well-formed sequence at `at`, or 0 when it is not one;
// `bad` is then the length of the ill-formed part to replace.
std::size_t sequence(std::string_view s, std::size_t at, char32_t& cp, std::size_t& bad)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Read without a bounds check: `at` must lie inside the bytes.
    const unsigned char b0 = byte(at);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t length;
    // The range allowed for the second byte; the lead bytes E0, ED, F0 and F4 narrow it below, and
    // later bytes use 80 to BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            low = 0xA0; // overlong below
        else if (b0 == 0xED)
            high = 0x9F; // surrogates above
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F; // above U+10FFFF
    } else {
        // Stray continuation bytes, C0 and C1 (overlong forms only) and F5 upwards end here.
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= s.size()) {
            // Cut off by the end: a final E3 81 gives bad = 2, one replacement for both bytes.
            bad = k;
            return 0;
        }
        const unsigned char b = byte(at + k);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (b < lo || b > hi) {
            // The byte that does not fit is left out, as it may start a character: E3 41 gives bad
            // = 1, and 41 is read next. k is at least 1, so callers move on each time.
            bad = k;
            return 0;
        }
        // Six bits a byte: E3 81 82 goes 3, C1, 3042.
        cp = (cp << 6) | (b & 0x3F);
    }
    return length;
}

// Past the whole 8-byte words of ASCII from i on: runs of ASCII are most
// of any table.
std::size_t pastAsciiWords(std::string_view bytes, std::size_t i)
{
    while (i + 8 <= bytes.size()) {
        std::uint64_t word;
        // Copied, since the bytes at i need not be aligned for a 64-bit read.
        __builtin_memcpy(&word, bytes.data() + i, 8);
        if (word & 0x8080808080808080ull)
            break;
        i += 8;
    }
    // ASCII may still stand at i: a tail under 8 bytes, or the start of a mixed word.
    return i;
}

} // namespace

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        i = pastAsciiWords(bytes, i);
        if (i >= n)
            break;
        char32_t cp;
        std::size_t bad = 0;
        const std::size_t length = sequence(bytes, i, cp, bad);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

Utf8Census utf8Census(std::string_view bytes)
{
    Utf8Census census;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        i = pastAsciiWords(bytes, i);
        if (i >= n)
            break;
        // ASCII left over from a mixed word must not count as well formed.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t bad = 0;
        const std::size_t length = sequence(bytes, i, cp, bad);
        if (length == 0) {
            ++census.illFormed;
            i += bad;
        } else {
            ++census.wellFormed;
            i += length;
        }
    }
    return census;
}

std::size_t putUtf8(std::u16string_view text, char* out)
{
    char* p = out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            *p++ = static_cast<char>(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 10000 + F400 + 200 = 1F600. The second unit is used up here, hence
            // the extra step of i.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = Replacement;
        }
        if (cp < 0x800) {
            *p++ = static_cast<char>(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            *p++ = static_cast<char>(0xE0 | (cp >> 12));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return static_cast<std::size_t>(p - out);
}

void appendUtf8(std::string& out, std::u16string_view text)
{
    const std::size_t at = out.size();
    // A unit takes at most three bytes, and a pair four for its two units. The second resize cuts
    // the unused room.
    out.resize(at + 3 * text.size());
    out.resize(at + putUtf8(text, out.data() + at));
}

std::string toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendUtf8(out, text);
    return out;
}

std::size_t decodeUtf8(std::string_view bytes, std::u16string& out)
{
    // No sequence reads as more units than it has bytes: the room for all,
    // then what was written.
    out.resize(bytes.size());
    char16_t* const o = out.data();
    std::size_t k = 0;
    std::size_t replaced = 0;
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    const auto* const b = reinterpret_cast<const unsigned char*>(bytes.data());
    while (i < n) {
#if defined(__SSE2__)
        // Runs of ASCII widened 16 bytes at a time.
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
            if (_mm_movemask_epi8(v) != 0)
                break;
            const __m128i zero = _mm_setzero_si128();
            // k never passes i, so 16 units fit whenever 16 bytes remain. Interleaving with zeros
            // makes each byte a little-endian unit.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + k + 8), _mm_unpackhi_epi8(v, zero));
            i += 16;
            k += 16;
        }
        // The run may end exactly at n, where b[i] would be out of range.
        if (i >= n)
            break;
#endif
        if (b[i] < 0x80) {
            o[k++] = b[i++];
            continue;
        }
        char32_t cp;
        std::size_t bad = 0;
        const std::size_t length = sequence(bytes, i, cp, bad);
        if (length == 0) {
            o[k++] = static_cast<char16_t>(Replacement);
            ++replaced;
            i += bad;
        } else if (cp < 0x10000) {
            o[k++] = static_cast<char16_t>(cp);
            i += length;
        } else {
            // The reverse of the pairing in putUtf8: 1F600 leaves F600, whose halves 3D and 200
            // give D83D DE00.
            cp -= 0x10000;
            o[k++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            o[k++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            i += length;
        }
    }
    out.resize(k);
    return replaced;
}

std::u16string fromUtf8(std::string_view bytes)
{
    std::u16string out;
    decodeUtf8(bytes, out);
    return out;
}

} // namespace exchange
