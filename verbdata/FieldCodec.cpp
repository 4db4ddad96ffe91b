#include "FieldCodec.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace verbdata {

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* Utf16 = "UTF-16LE";
#else
constexpr const char* Utf16 = "UTF-16BE";
#endif

iconv_t openConverter(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    return cd;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Converts the whole input; false when iconv stops on bad input.
// `in`/`inLeft` are left at the offending position.
bool convert(iconv_t cd, const char*& in, std::size_t& inLeft, std::string& out)
{
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t r = iconv(cd, const_cast<char**>(&in), &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG)
            return false;
    }
    // Stateful encoders may hold back a character that could combine.
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    return true;
}

void reset(iconv_t cd) { iconv(cd, nullptr, nullptr, nullptr, nullptr); }

} // namespace

FieldCodec::FieldCodec()
    : toCp932_(openConverter("CP932", Utf16))
    , fromCp932_(openConverter(Utf16, "CP932"))
    , toX0213_(openConverter("SHIFT_JISX0213", Utf16))
    , fromX0213_(openConverter(Utf16, "SHIFT_JISX0213"))
{
}

FieldCodec::~FieldCodec()
{
    iconv_close(toCp932_);
    iconv_close(fromCp932_);
    iconv_close(toX0213_);
    iconv_close(fromX0213_);
}

FieldCodec& FieldCodec::local()
{
    thread_local FieldCodec codec;
    return codec;
}

std::string FieldCodec::encodeAll(std::u16string_view text)
{
    std::string out;
    const char* in = reinterpret_cast<const char*>(text.data());
    std::size_t inLeft = text.size() * sizeof(char16_t);
    reset(toCp932_);
    while (!convert(toCp932_, in, inLeft, out)) {
        // One character without a CP932 form: one or two code units.
        std::size_t at = text.size() - inLeft / sizeof(char16_t);
        std::size_t units = 1;
        if (isHighSurrogate(text[at]) && at + 1 < text.size() && isLowSurrogate(text[at + 1]))
            units = 2;
        // Row 0x86 holds a few pairs (˩˥, æ̀ ...) as one code that reads
        // back as two characters; the pair is tried first so that a field
        // read from the file is written back in as many bytes as it took.
        std::string alt;
        bool taken = at + units < text.size() && toX0213Row(in, units + 1, alt);
        if (taken)
            ++units;
        else
            taken = toX0213Row(in, units, alt);
        out += taken ? alt : std::string("?");
        in += units * sizeof(char16_t);
        inLeft -= units * sizeof(char16_t);
        reset(toCp932_);
    }
    return out;
}

bool FieldCodec::toX0213Row(const char* in, std::size_t units, std::string& code)
{
    code.clear();
    std::size_t inLeft = units * sizeof(char16_t);
    reset(toX0213_);
    return convert(toX0213_, in, inLeft, code) && code.size() == 2
        && (static_cast<unsigned char>(code[0]) == 0x85 || static_cast<unsigned char>(code[0]) == 0x86);
}

std::size_t FieldCodec::encodedLength(std::u16string_view text)
{
    return encodeAll(text).size();
}

FieldCodec::Slot FieldCodec::encode(std::u16string_view text)
{
    Slot slot;
    slot.fill(' ');
    bool ascii = true;
    for (char16_t c : text)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        std::size_t n = text.size() < SlotSize ? text.size() : SlotSize;
        for (std::size_t i = 0; i < n; ++i)
            slot[i] = static_cast<char>(text[i]);
        return slot;
    }
    std::string bytes = encodeAll(text);
    // Keep whole characters only: a double-byte one that would straddle
    // the end of the slot is dropped and its first byte stays blank.
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t size = isLeadByte(static_cast<unsigned char>(bytes[i])) ? 2 : 1;
        if (i + size > SlotSize || i + size > bytes.size())
            break;
        for (std::size_t k = 0; k < size; ++k)
            slot[i + k] = bytes[i + k];
        i += size;
    }
    return slot;
}

std::u16string FieldCodec::decode(const char* slot, std::size_t size)
{
    std::u16string text;
    text.reserve(size);
    bool ascii = true;
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(slot[i]) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        for (std::size_t i = 0; i < size; ++i)
            text.push_back(static_cast<char16_t>(slot[i]));
        return text;
    }

    std::string out;
    const char* in = slot;
    std::size_t inLeft = size;
    reset(fromCp932_);
    while (!convert(fromCp932_, in, inLeft, out)) {
        const unsigned char lead = static_cast<unsigned char>(*in);
        bool taken = false;
        if ((lead == 0x85 || lead == 0x86) && inLeft >= 2) {
            std::string alt;
            const char* two = in;
            std::size_t twoLeft = 2;
            reset(fromX0213_);
            if (convert(fromX0213_, two, twoLeft, alt) && !alt.empty()) {
                out += alt;
                in += 2;
                inLeft -= 2;
                taken = true;
            }
        }
        if (!taken) {
            const char16_t replacement = 0xFFFD;
            out.append(reinterpret_cast<const char*>(&replacement), sizeof replacement);
            ++in;
            --inLeft;
        }
        reset(fromCp932_);
    }
    text.resize(out.size() / sizeof(char16_t));
    std::memcpy(text.data(), out.data(), text.size() * sizeof(char16_t));
    return text;
}

} // namespace verbdata
