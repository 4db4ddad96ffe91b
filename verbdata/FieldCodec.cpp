#include "FieldCodec.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace verbdata {

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr const char* Utf16 = "UTF-16LE";
#else
constexpr const char* Utf16 = "UTF-16BE";
#endif

iconv_t openConverter(iconv_t& cd, const char* to, const char* from)
{
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        cd = iconv_open(to, from);
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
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

#if defined(__SSE2__)
// Whether no bit of `mask` is set in `v` (SSE4.1's ptest, in SSE2).
inline bool noBitOf(__m128i v, __m128i mask)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), _mm_setzero_si128())) == 0xFFFF;
}
#endif

// ASCII is one byte a character both ways, which spares iconv.
template <typename Unit>
bool isAscii(const Unit* units, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<std::make_unsigned_t<Unit>>(units[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

FieldCodec::FieldCodec() = default;

iconv_t FieldCodec::toCp932() { return openConverter(toCp932_, "CP932", Utf16); }
iconv_t FieldCodec::fromCp932() { return openConverter(fromCp932_, Utf16, "CP932"); }
iconv_t FieldCodec::toX0213() { return openConverter(toX0213_, "SHIFT_JISX0213", Utf16); }
iconv_t FieldCodec::fromX0213() { return openConverter(fromX0213_, Utf16, "SHIFT_JISX0213"); }

const std::array<FieldCodec::Entry, 256>& FieldCodec::singles()
{
    if (!singlesKnown_) {
        const iconv_t cd = fromCp932();
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            single_[static_cast<std::size_t>(b)] = askIconv(cd, &byte, 1);
        }
        singlesKnown_ = true;
    }
    return single_;
}

FieldCodec::Entry FieldCodec::askIconv(iconv_t cd, const char* bytes, std::size_t size)
{
    // Only a whole code read as one or two units makes an entry; iconv
    // asking for more bytes marks a lead byte.
    char16_t units[4];
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = size;
    char* out = reinterpret_cast<char*>(units);
    std::size_t outLeft = sizeof units;
    reset(cd);
    const std::size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    const int error = r == static_cast<std::size_t>(-1) ? errno : 0;
    char* flushOut = out;
    iconv(cd, nullptr, nullptr, &flushOut, &outLeft);
    const std::size_t n = static_cast<std::size_t>(flushOut - reinterpret_cast<char*>(units)) / sizeof(char16_t);
    if (error == EINVAL && inLeft == size)
        return Lead;
    if (error != 0 || inLeft != 0 || n == 0 || n > 2)
        return Invalid;
    const Entry entry = n == 1 ? units[0] : (units[0] | static_cast<Entry>(units[1]) << 16);
    return entry == Invalid || entry == Lead ? Invalid : entry;
}

const FieldCodec::Row& FieldCodec::cp932Row(unsigned char lead)
{
    std::unique_ptr<Row>& row = doubles_[lead];
    if (!row) {
        const iconv_t cd = fromCp932();
        row = std::make_unique<Row>();
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(t)};
            (*row)[static_cast<std::size_t>(t)] = askIconv(cd, pair, 2);
        }
    }
    return *row;
}

const FieldCodec::Row& FieldCodec::x0213Row(unsigned char lead)
{
    std::unique_ptr<Row>& row = x0213_[lead - 0x85];
    if (!row) {
        const iconv_t cd = fromX0213();
        row = std::make_unique<Row>();
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(t)};
            const Entry e = askIconv(cd, pair, 2);
            (*row)[static_cast<std::size_t>(t)] = e == Lead ? Invalid : e;
        }
    }
    return *row;
}

FieldCodec::~FieldCodec()
{
    for (const iconv_t cd : {toCp932_, fromCp932_, toX0213_, fromX0213_})
        if (cd != closed())
            iconv_close(cd);
}

FieldCodec& FieldCodec::local()
{
    thread_local FieldCodec codec;
    return codec;
}

const FieldCodec::CodeRow& FieldCodec::fillCodeRow(unsigned char high)
{
    // Rows once made are never changed nor freed: a codec that finds one
    // takes it; threads that make the same row at once make the same
    // codes, and the first one published is kept.
    static std::array<std::atomic<const CodeRow*>, 256> shared{};
    std::atomic<const CodeRow*>& published = shared[high];
    const CodeRow* known = published.load(std::memory_order_acquire);
    if (!known) {
        const iconv_t cd = toCp932();
        auto row = std::make_unique<CodeRow>();
        for (int low = 0; low < 256; ++low) {
            const char16_t unit = static_cast<char16_t>(high << 8 | low);
            Code& code = (*row)[static_cast<std::size_t>(low)];
            if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
                code = ByIconv;
                continue;
            }
            std::string bytes;
            const char* in = reinterpret_cast<const char*>(&unit);
            std::size_t inLeft = sizeof unit;
            reset(cd);
            if (convert(cd, in, inLeft, bytes)) {
                if (bytes.size() == 1)
                    code = Code{1} << CodeLengthShift | static_cast<unsigned char>(bytes[0]);
                else if (bytes.size() == 2)
                    code = Code{2} << CodeLengthShift | static_cast<unsigned char>(bytes[0]) << 8
                        | static_cast<unsigned char>(bytes[1]);
                else
                    code = ByIconv;
            } else if (toX0213Row(reinterpret_cast<const char*>(&unit), 1, bytes)) {
                code = NotCp932 | Code{2} << CodeLengthShift | static_cast<unsigned char>(bytes[0]) << 8
                    | static_cast<unsigned char>(bytes[1]);
            } else {
                code = NotCp932;
            }
            const std::size_t length = code >> CodeLengthShift & 3;
            if (length > 0 && (length == 2) != isLeadByte(static_cast<unsigned char>(code >> (8 * (length - 1)))))
                code |= Odd;
            if (code & NotCp932)
                for (const PairCode& pair : pairCodes())
                    if (pair.first == unit)
                        code |= MayPair;
        }
        if (published.compare_exchange_strong(known, row.get(), std::memory_order_acq_rel, std::memory_order_acquire))
            known = row.release();
    }
    codes_[high] = known;
    return *known;
}

const std::vector<FieldCodec::PairCode>& FieldCodec::pairCodes()
{
    if (!pairsKnown_) {
        // The codes that read as two units, kept where iconv writes the
        // pair back as that same code.
        for (const unsigned char lead : {0x85, 0x86}) {
            const Row& row = x0213Row(lead);
            for (int t = 0; t < 256; ++t) {
                const Entry e = row[static_cast<std::size_t>(t)];
                if (e == Invalid || e >> 16 == 0)
                    continue;
                const char16_t pair[2] = {static_cast<char16_t>(e & 0xFFFF), static_cast<char16_t>(e >> 16)};
                std::string code;
                if (toX0213Row(reinterpret_cast<const char*>(pair), 2, code)
                    && static_cast<unsigned char>(code[0]) == lead && static_cast<unsigned char>(code[1]) == t)
                    pairs_.push_back({pair[0], pair[1], static_cast<std::uint16_t>(lead << 8 | t)});
            }
        }
        pairsKnown_ = true;
    }
    return pairs_;
}

bool FieldCodec::encodeByTables(std::u16string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        Code code = codeRow(static_cast<unsigned char>(unit >> 8))[unit & 0xFF];
        if (code & ByIconv)
            return false;
        // As iconv goes: a character without a CP932 form is tried first
        // with the next one as a pair of row 0x86.
        if ((code & NotCp932) && i + 1 < text.size()) {
            for (const PairCode& pair : pairCodes())
                if (pair.first == unit && pair.second == text[i + 1]) {
                    code = Code{2} << CodeLengthShift | pair.code;
                    ++i;
                    break;
                }
        }
        switch (code >> CodeLengthShift & 3) {
        case 0:
            out.push_back('?');
            break;
        case 1:
            out.push_back(static_cast<char>(code & 0xFF));
            break;
        default:
            out.push_back(static_cast<char>(code >> 8 & 0xFF));
            out.push_back(static_cast<char>(code & 0xFF));
            break;
        }
    }
    return true;
}

std::string FieldCodec::encodeAll(std::u16string_view text)
{
    std::string out;
    if (encodeByTables(text, out))
        return out;
    return encodeAllByIconv(text);
}

std::string FieldCodec::encodeAllByIconv(std::u16string_view text)
{
    std::string out;
    const char* in = reinterpret_cast<const char*>(text.data());
    std::size_t inLeft = text.size() * sizeof(char16_t);
    const iconv_t cd = toCp932();
    reset(cd);
    while (!convert(cd, in, inLeft, out)) {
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
        reset(cd);
    }
    return out;
}

bool FieldCodec::toX0213Row(const char* in, std::size_t units, std::string& code)
{
    code.clear();
    std::size_t inLeft = units * sizeof(char16_t);
    const iconv_t cd = toX0213();
    reset(cd);
    return convert(cd, in, inLeft, code) && code.size() == 2
        && (static_cast<unsigned char>(code[0]) == 0x85 || static_cast<unsigned char>(code[0]) == 0x86);
}

std::size_t FieldCodec::encodedLength(std::u16string_view text)
{
    return isAscii(text.data(), text.size()) ? text.size() : encodeAll(text).size();
}

FieldCodec::Slot FieldCodec::encode(std::u16string_view text)
{
    Slot slot;
    encodeInto(text, slot.data());
    return slot;
}

void FieldCodec::encodeInto(std::u16string_view text, char* slot)
{
    // The codes one after the other, as encodeByTables gives them, kept as
    // far as they can decide the cut; the rest of the text is only looked
    // at for a unit that sends it all to iconv.
#if defined(__SSE2__)
    // Most fields are ASCII and blanks: the 20 units as bytes at once.
    if (text.size() == SlotSize) {
        const char16_t* u = text.data();
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 8));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 12));
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        if (noBitOf(_mm_or_si128(_mm_or_si128(a, b), c), high)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(slot), _mm_packus_epi16(a, b));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(slot + 12), _mm_packus_epi16(c, c));
            return;
        }
    }
#endif
    // The codes straight into the slot up to the first that does not fit
    // whole, after which the slot stays blank: the cut, since each code's
    // first byte tells its length (codes where it would not are Odd). The
    // rest of the text is only looked at for a unit that sends it all to
    // iconv, where encodeByCut decides.
    std::size_t n = 0;
    bool full = false;
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            if (full)
                continue;
            if (n < SlotSize)
                slot[n++] = static_cast<char>(unit);
            else
                full = true;
            continue;
        }
        Code code = codeRow(static_cast<unsigned char>(unit >> 8))[unit & 0xFF];
        if (code & (ByIconv | Odd)) {
            const Slot cut = encodeByCut(text);
            std::memcpy(slot, cut.data(), SlotSize);
            return;
        }
        if (full)
            continue;
        if ((code & MayPair) && i + 1 < size) {
            for (const PairCode& pair : pairCodes())
                if (pair.first == unit && pair.second == text[i + 1]) {
                    code = Code{2} << CodeLengthShift | pair.code;
                    ++i;
                    break;
                }
        }
        const Code length = code >> CodeLengthShift & 3;
        if (n + (length == 0 ? 1 : length) > SlotSize) {
            full = true;
            continue;
        }
        switch (length) {
        case 0:
            slot[n++] = '?';
            break;
        case 1:
            slot[n++] = static_cast<char>(code & 0xFF);
            break;
        default:
            slot[n++] = static_cast<char>(code >> 8 & 0xFF);
            slot[n++] = static_cast<char>(code & 0xFF);
            break;
        }
    }
    std::memset(slot + n, ' ', SlotSize - n);
}

FieldCodec::Slot FieldCodec::encodeByCut(std::u16string_view text)
{
    Slot slot;
    slot.fill(' ');
    if (isAscii(text.data(), text.size())) {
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
    std::u16string text(size, u'\0');
    text.resize(decode(slot, size, text.data()));
    return text;
}

std::size_t FieldCodec::decode(const char* slot, std::size_t size, char16_t* out)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(slot);
    if (isAscii(bytes, size)) {
        for (std::size_t i = 0; i < size; ++i)
            out[i] = bytes[i];
        return size;
    }

    // As iconv reads the slot from each point on: a byte, or a lead byte
    // and the next; where it stops, a code of rows 0x85/0x86 is tried in
    // Shift_JIS-2004, and failing that the byte reads as U+FFFD.
    const std::array<Entry, 256>& single = singles();
    std::size_t n = 0;
    auto put = [&](Entry e) {
        out[n++] = static_cast<char16_t>(e & 0xFFFF);
        if (e >> 16)
            out[n++] = static_cast<char16_t>(e >> 16);
    };
    std::size_t i = 0;
    while (i < size) {
        const unsigned char b = bytes[i];
        Entry e = single[b];
        if (e != Invalid && e != Lead) {
            put(e);
            ++i;
            continue;
        }
        if (i + 1 < size) {
            if (e == Lead) {
                e = cp932Row(b)[bytes[i + 1]];
                if (e != Invalid && e != Lead) {
                    put(e);
                    i += 2;
                    continue;
                }
            }
            if (b == 0x85 || b == 0x86) {
                e = x0213Row(b)[bytes[i + 1]];
                if (e != Invalid) {
                    put(e);
                    i += 2;
                    continue;
                }
            }
        }
        out[n++] = 0xFFFD;
        ++i;
    }
    return n;
}

} // namespace verbdata
