/*
 * Measures a text by adding up answers from the codec that are cached per UTF-16 unit. The
 * constructor presets the ASCII lengths and marks pair starts, info() fills an entry when its
 * character is first met, and measure() sums them. The codec is held by reference and must outlive
 * the meter.
 */
#include "CellMeter.h"

#include "verbdata/FieldCodec.h"

namespace exchange {

namespace {

bool isSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

} // namespace

CellMeter::CellMeter(verbdata::FieldCodec& codec)
    : codec_(codec)
{
    for (char16_t c = 0; c < 0x80; ++c)
        table_[c] = 1;
    // The codes of rows 0x85 and 0x86 that read as two characters.
    for (int lead : {0x85, 0x86})
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const std::u16string text = codec_.decode(code, 2);
            // Two units can also be one character outside the BMP, which the surrogate test leaves
            // out. The U+FFFD test leaves out codes that do not decode.
            if (text.size() == 2 && text[0] != u'\xFFFD' && !isSurrogate(text[0]))
                table_[text[0]] |= PairStart;
        }
}

bool CellMeter::isCodeless(std::u16string_view character)
{
    // A real question mark encodes just like the codec's replacement, so it is ruled out first.
    if (character == u"?")
        return false;
    const verbdata::FieldCodec::Slot slot = codec_.encode(character);
    return slot[0] == '?' && slot[1] == ' ';
}

std::uint8_t CellMeter::info(char16_t c)
{
    std::uint8_t& entry = table_[c];
    if ((entry & LengthMask) == Unknown) {
        const std::u16string_view one(&c, 1);
        const std::size_t length = codec_.encodedLength(one);
        // OR keeps a PairStart bit from the constructor, which leaves the length Unknown.
        entry |= static_cast<std::uint8_t>(length >= 2 ? 2 : 1);
        if (isCodeless(one))
            entry |= NoCode;
    }
    return entry;
}

void CellMeter::measure(std::u16string_view text, Measure& out)
{
    out.units = text.size();
    out.bytes = 0;
    out.codeless.clear();
    bool whole = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            ++out.bytes;
            continue;
        }
        if (isSurrogate(c)) {
            whole = true;
            std::size_t units = 1;
            if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                units = 2;
            const std::u16string_view character = text.substr(i, units);
            if (isCodeless(character) && out.codeless.find(character) == std::u16string::npos)
                out.codeless += character;
            i += units - 1;
            continue;
        }
        const std::uint8_t entry = info(c);
        out.bytes += entry & LengthMask;
        if (entry & PairStart)
            whole = true;
        if ((entry & NoCode) && out.codeless.find(c) == std::u16string::npos)
            out.codeless.push_back(c);
    }
    // Replaces the sum, to which surrogates added nothing. Without this step, a one-byte letter
    // and a two-byte one give 3.
    if (whole)
        out.bytes = codec_.encodedLength(text);
}

} // namespace exchange
