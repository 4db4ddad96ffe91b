#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace exchange {

// UTF-8 to and from the UTF-16 texts of the records. Written here rather
// than through iconv: every cell of a large table passes through them.

// Whether the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// How much of the bytes reads as UTF-8: the well-formed characters outside
// ASCII, and the ill-formed sequences (each one U+FFFD, as decodeUtf8 counts
// them).
struct Utf8Census {
    std::size_t wellFormed = 0;
    std::size_t illFormed = 0;
};
Utf8Census utf8Census(std::string_view bytes);

// Appends the text as UTF-8; half a surrogate pair becomes U+FFFD.
void appendUtf8(std::string& out, std::u16string_view text);
// The same into `out`, which has room for three bytes a unit; returns the
// bytes written. For writers that fill a buffer of their own.
std::size_t putUtf8(std::u16string_view text, char* out);
std::string toUtf8(std::u16string_view text);

// Replaces `out` with the text; each ill-formed sequence reads as one
// U+FFFD (the longest start of a valid sequence counts as one). Returns the
// number of such sequences.
std::size_t decodeUtf8(std::string_view bytes, std::u16string& out);
std::u16string fromUtf8(std::string_view bytes);

} // namespace exchange
