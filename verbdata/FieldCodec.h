#pragma once

#include <array>
#include <string>
#include <string_view>

#include <iconv.h>

namespace verbdata {

// Converts one 20-byte field slot of the data file to and from text.
// The file is CP932 (Shift_JIS as Windows writes it). Letters CP932 lacks
// (á, ñ, ¿ ...) are kept in their Shift_JIS-2004 form where that form lies
// in rows 0x85 and 0x86, which CP932 leaves empty; anything else without a
// CP932 form is written as '?'.
class FieldCodec {
public:
    static constexpr int SlotSize = 20;
    using Slot = std::array<char, SlotSize>;

    FieldCodec();
    ~FieldCodec();
    FieldCodec(const FieldCodec&) = delete;
    FieldCodec& operator=(const FieldCodec&) = delete;

    // The text's bytes, cut to 20 without splitting a double-byte
    // character, filled with blanks (0x20).
    Slot encode(std::u16string_view text);
    // How many bytes the text takes in the file before any cut.
    std::size_t encodedLength(std::u16string_view text);
    // Bytes that are not valid read as U+FFFD, one per byte, in place.
    std::u16string decode(const char* slot, std::size_t size = SlotSize);

    // The codec of this thread, opened on first use.
    static FieldCodec& local();

private:
    std::string encodeAll(std::u16string_view text);
    // The Shift_JIS-2004 code of `units` code units when it is one code in
    // rows 0x85 or 0x86.
    bool toX0213Row(const char* in, std::size_t units, std::string& code);

    iconv_t toCp932_;
    iconv_t fromCp932_;
    iconv_t toX0213_;
    iconv_t fromX0213_;
};

// True for a Shift_JIS lead byte (the first of a double-byte character).
inline bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace verbdata
