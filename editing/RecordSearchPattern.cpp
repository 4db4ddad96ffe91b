#include "RecordSearchPattern.h"

#include <algorithm>
#include <bit>
#include <mutex>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TAVORIN_SEARCH_AVX2 1
#endif
#endif

#include "Folding.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/VerbRecord.h"

namespace editing {

namespace {

constexpr int SlotSize = verbdata::FieldCodec::SlotSize;
constexpr std::uint32_t SlotBits = (1u << SlotSize) - 1;
constexpr int Fields = verbdata::VerbRecord::FieldCount;
constexpr int RecordBytes = Fields * SlotSize;
// Up to this many comparisons a mark are made sixteen or 32 bytes at a time.
constexpr std::size_t MaxCompares = 8;
constexpr char16_t Replacement = 0xFFFD;

bool isFilling(unsigned char b) { return b == ' ' || b == 0; }

// What the field codec reads for every code, asked once a process: a byte
// alone, and each pair that it reads as one code. Blanks and U+0000 (the
// filling) are single bytes that no trail byte can be, so the filling of a
// slot is its trailing 0x20 and 0x00 bytes.
class CodeTable {
public:
    static const CodeTable& get()
    {
        static const CodeTable table;
        return table;
    }

    char16_t single(unsigned char b) const { return single_[b]; }
    bool isPair(unsigned char lead, unsigned char trail) const { return has(pairs_, lead, trail); }
    bool isTwoUnitPair(unsigned char lead, unsigned char trail) const { return has(twoUnits_, lead, trail); }
    bool leadsTwoUnits(unsigned char b) const { return leadsTwoUnits_[b]; }
    // A slot's bytes as the codec reads them, the same way: a byte alone
    // where it is a character, else with the next where the two are a code,
    // else U+FFFD. The bytes from `length` on are filling, which is read
    // as well only when some code has a filling byte for its trail.
    std::size_t read(const unsigned char* slot, int length, char16_t* out) const
    {
        const int end = fillingTrails_ ? SlotSize : length;
        std::size_t n = 0;
        for (int i = 0; i < end;) {
            const unsigned char b = slot[i];
            const char16_t c = single_[b];
            if (c != Replacement || i + 1 == end || !isPair(b, slot[i + 1])) {
                out[n++] = c;
                ++i;
                continue;
            }
            const std::uint32_t e = rows_[rowOf_[b]][slot[i + 1]];
            out[n++] = static_cast<char16_t>(e);
            if (e >> 16)
                out[n++] = static_cast<char16_t>(e >> 16);
            i += 2;
        }
        return n;
    }
    // The codes of the pairs read as one unit that folds to `unit`, each as
    // the folded unit in the high half and the code in the low one.
    std::pair<const std::uint32_t*, const std::uint32_t*> pairsFoldingTo(char16_t unit, bool ignoreAccents) const
    {
        // Folded one way only once it is asked for: each way takes a sort.
        const std::size_t v = ignoreAccents ? 1 : 0;
        std::call_once(foldedOnce_[v], [&] {
            std::vector<std::uint32_t>& list = folded_[v];
            list.reserve(oneUnit_.size());
            for (const std::uint32_t e : oneUnit_)
                list.push_back(static_cast<std::uint32_t>(foldForSearch(static_cast<char16_t>(e >> 16), ignoreAccents)) << 16
                               | (e & 0xFFFF));
            std::sort(list.begin(), list.end());
        });
        const std::vector<std::uint32_t>& list = folded_[v];
        const std::uint32_t from = static_cast<std::uint32_t>(unit) << 16;
        const auto first = std::lower_bound(list.begin(), list.end(), from);
        const auto last = std::lower_bound(first, list.end(), from + 0x10000);
        return {list.data() + (first - list.begin()), list.data() + (last - list.begin())};
    }

private:
    using Bits = std::array<std::uint64_t, 65536 / 64>;
    static bool has(const Bits& bits, unsigned char lead, unsigned char trail)
    {
        const unsigned code = static_cast<unsigned>(lead) << 8 | trail;
        return bits[code >> 6] >> (code & 63) & 1;
    }
    static void put(Bits& bits, unsigned code) { bits[code >> 6] |= std::uint64_t{1} << (code & 63); }

    // What a row of pairs reads as: one or two units (the second in the
    // high half), or U+FFFD where the lead and the trail are no code.
    using Row = std::array<std::uint32_t, 256>;
    static void readRow(verbdata::FieldCodec& codec, unsigned char lead, Row& row)
    {
        for (int t = 0; t < 256; ++t) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(t)};
            char16_t units[2];
            const std::size_t n = codec.decode(pair, 2, units);
            row[static_cast<std::size_t>(t)] = n == 2 ? units[0] | static_cast<std::uint32_t>(units[1]) << 16 : units[0];
        }
    }

    CodeTable()
    {
        verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            codec.decode(&byte, 1, &single_[static_cast<std::size_t>(b)]);
        }
        // A byte that reads as a character alone never starts a pair.
        std::vector<unsigned char> leads;
        for (int b = 0; b < 256; ++b)
            if (single_[static_cast<std::size_t>(b)] == Replacement)
                leads.push_back(static_cast<unsigned char>(b));
        rows_.resize(leads.size() + 1);
        rows_[0].fill(Replacement); // for the bytes that lead no pair
        for (std::size_t i = 0; i < leads.size(); ++i)
            rowOf_[leads[i]] = static_cast<std::uint16_t>(i + 1);
        for (std::size_t i = 0; i < leads.size(); ++i)
            readRow(codec, leads[i], rows_[i + 1]);
        for (std::size_t i = 0; i < leads.size(); ++i) {
            const unsigned b = leads[i];
            for (unsigned t = 0; t < 256; ++t) {
                const std::uint32_t e = rows_[i + 1][t];
                // Not a code: the lead reads as U+FFFD and the trail on its own.
                if ((e & 0xFFFF) == Replacement)
                    continue;
                const unsigned code = b << 8 | t;
                put(pairs_, code);
                if (e >> 16) {
                    put(twoUnits_, code);
                    leadsTwoUnits_[b] = true;
                } else {
                    oneUnit_.push_back((e & 0xFFFF) << 16 | code);
                }
            }
        }
        for (int b = 0; b < 256; ++b)
            fillingTrails_ = fillingTrails_ || isPair(static_cast<unsigned char>(b), ' ') || isPair(static_cast<unsigned char>(b), 0);
    }

    std::array<char16_t, 256> single_{};
    Bits pairs_{};
    Bits twoUnits_{};
    std::array<bool, 256> leadsTwoUnits_{};
    // Each byte's row of pairs (0: none).
    std::array<std::uint16_t, 256> rowOf_{};
    std::vector<Row> rows_;
    // The pairs read as one unit: the unit in the high half, the code in the low.
    std::vector<std::uint32_t> oneUnit_;
    // The same by folded unit: case only, and without accents too.
    mutable std::array<std::once_flag, 2> foldedOnce_;
    mutable std::array<std::vector<std::uint32_t>, 2> folded_;
    // Some code has 0x20 or 0x00 for its trail (none in CP932).
    bool fillingTrails_ = false;
};

// Whether byte p begins a character when the slot is read from its start;
// `from` is its first byte of 0x80 or more, before which every byte is one.
bool startsCharacter(const unsigned char* slot, int p, int from)
{
    const CodeTable& codes = CodeTable::get();
    int i = from;
    while (i < p)
        i += i + 1 < SlotSize && codes.isPair(slot[i], slot[i + 1]) ? 2 : 1;
    return i == p;
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text as the file gives it back once stored. CP932 reads a few
// characters as others (〜 U+301C comes back as ～ U+FF5E, − U+2212 as
// － U+FF0D), so a query typed one way finds what the file holds, and
// the card's texts are compared as they will read. A character the file
// cannot hold stays itself: nothing in the file reads as it.
std::u16string asStored(std::u16string_view text)
{
    verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out += c;
            ++i;
            continue;
        }
        const std::size_t units = isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1]) ? 2 : 1;
        const std::u16string_view one = text.substr(i, units);
        const std::size_t bytes = codec.encodedLength(one);
        const verbdata::FieldCodec::Slot slot = codec.encode(one);
        if (bytes == 1 && slot[0] == '?')
            out.append(one);
        else
            out += codec.decode(slot.data(), bytes);
        i += units;
    }
    return out;
}

// 64-bit words of a bit stream over a record's bytes, bit i for byte i.
constexpr int Words = (RecordBytes + 63) / 64;

// The first byte of each field of a record, bit i for byte i.
struct FieldStartBits {
    std::uint64_t words[Words] = {};
    constexpr FieldStartBits()
    {
        for (int f = 0; f < Fields; ++f)
            words[f * SlotSize / 64] |= std::uint64_t{1} << (f * SlotSize % 64);
    }
};
constexpr FieldStartBits FieldStarts;

// Whole 64-byte words of a record, and the one it ends in, which the wide
// comparisons reach as far as its whole chunks go; the bytes after those
// are taken one at a time.
constexpr int WholeWords = RecordBytes / 64;

#if defined(__SSE2__)
// One mark's stream, `K` comparisons, sixteen bytes at a time.
template <int K, typename Compare>
void markSse2(const unsigned char* record, const Compare* compares, std::uint64_t* out)
{
    __m128i value[K];
    __m128i fold[K];
    for (int k = 0; k < K; ++k) {
        value[k] = _mm_set1_epi8(static_cast<char>(compares[k].value));
        fold[k] = _mm_set1_epi8(static_cast<char>(compares[k].fold));
    }
    auto bits = [&](int at) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + at));
        __m128i any = _mm_cmpeq_epi8(_mm_or_si128(chunk, fold[0]), value[0]);
        for (int k = 1; k < K; ++k)
            any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_or_si128(chunk, fold[k]), value[k]));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(any)));
    };
    for (int w = 0; w < WholeWords; ++w)
        out[w] = bits(64 * w) | bits(64 * w + 16) << 16 | bits(64 * w + 32) << 32 | bits(64 * w + 48) << 48;
    out[WholeWords] = bits(64 * WholeWords) | bits(64 * WholeWords + 16) << 16;
}

// Which bytes are 0x80 or more, and which may be filling.
void markBytesSse2(const unsigned char* record, std::uint64_t* high, std::uint64_t* filling)
{
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i zero = _mm_setzero_si128();
    auto bits = [&](int at, std::uint64_t& h) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + at));
        h |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(chunk))) << (at & 63);
        const __m128i fill = _mm_or_si128(_mm_cmpeq_epi8(chunk, blank), _mm_cmpeq_epi8(chunk, zero));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(fill))) << (at & 63);
    };
    for (int w = 0; w <= WholeWords; ++w) {
        std::uint64_t h = 0;
        std::uint64_t f = 0;
        for (int c = 0; c < 4 && 64 * w + 16 * c < 64 * WholeWords + 32; ++c)
            f |= bits(64 * w + 16 * c, h);
        high[w] = h;
        filling[w] = f;
    }
}
#endif

#if defined(TAVORIN_SEARCH_AVX2)
// The same 32 bytes at a time, on processors that have AVX2.
template <int K, typename Compare>
__attribute__((target("avx2"))) void markAvx2(const unsigned char* record, const Compare* compares, std::uint64_t* out)
{
    __m256i value[K];
    __m256i fold[K];
    for (int k = 0; k < K; ++k) {
        value[k] = _mm256_set1_epi8(static_cast<char>(compares[k].value));
        fold[k] = _mm256_set1_epi8(static_cast<char>(compares[k].fold));
    }
    auto bits = [&](int at) __attribute__((target("avx2"))) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(record + at));
        __m256i any = _mm256_cmpeq_epi8(_mm256_or_si256(chunk, fold[0]), value[0]);
        for (int k = 1; k < K; ++k)
            any = _mm256_or_si256(any, _mm256_cmpeq_epi8(_mm256_or_si256(chunk, fold[k]), value[k]));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(any)));
    };
    for (int w = 0; w < WholeWords; ++w)
        out[w] = bits(64 * w) | bits(64 * w + 32) << 32;
    out[WholeWords] = bits(64 * WholeWords);
}

__attribute__((target("avx2"))) void markBytesAvx2(const unsigned char* record, std::uint64_t* high,
                                                   std::uint64_t* filling)
{
    const __m256i blank = _mm256_set1_epi8(' ');
    const __m256i zero = _mm256_setzero_si256();
    auto bits = [&](int at, std::uint64_t& h) __attribute__((target("avx2"))) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(record + at));
        h |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(chunk))) << (at & 63);
        const __m256i fill = _mm256_or_si256(_mm256_cmpeq_epi8(chunk, blank), _mm256_cmpeq_epi8(chunk, zero));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(fill))) << (at & 63);
    };
    for (int w = 0; w < WholeWords; ++w) {
        std::uint64_t h = 0;
        const std::uint64_t f = bits(64 * w, h) | bits(64 * w + 32, h);
        high[w] = h;
        filling[w] = f;
    }
    std::uint64_t h = 0;
    filling[WholeWords] = bits(64 * WholeWords, h);
    high[WholeWords] = h;
}
#endif

// How many bytes the wide comparisons mark, the same with either width.
constexpr int WideMarked = 64 * WholeWords + 32;

#if defined(__SSE2__)
// One mark's stream over the wide part of the record, 16 or 32 bytes at a time.
template <typename Compares>
void markStream(int width, const unsigned char* record, const Compares& list, std::uint64_t* out)
{
#if defined(TAVORIN_SEARCH_AVX2)
#define TAVORIN_MARK(K) (width == 32 ? markAvx2<K>(record, list.data(), out) : markSse2<K>(record, list.data(), out))
#else
#define TAVORIN_MARK(K) ((void)width, markSse2<K>(record, list.data(), out))
#endif
    switch (list.size()) {
    case 1: TAVORIN_MARK(1); break;
    case 2: TAVORIN_MARK(2); break;
    case 3: TAVORIN_MARK(3); break;
    case 4: TAVORIN_MARK(4); break;
    case 5: TAVORIN_MARK(5); break;
    case 6: TAVORIN_MARK(6); break;
    case 7: TAVORIN_MARK(7); break;
    case 8: TAVORIN_MARK(8); break;
    default: break;
    }
#undef TAVORIN_MARK
}

void markBytes(int width, const unsigned char* record, std::uint64_t* high, std::uint64_t* filling)
{
#if defined(TAVORIN_SEARCH_AVX2)
    if (width == 32)
        return markBytesAvx2(record, high, filling);
#endif
    (void)width;
    markBytesSse2(record, high, filling);
}
#endif

// Field F's 20 bits of a stream over a record.
template <int F>
std::uint32_t window(const std::uint64_t* bits)
{
    constexpr int First = F * SlotSize;
    constexpr int Word = First / 64;
    constexpr int Shift = First % 64;
    if constexpr (Shift > 64 - SlotSize)
        return static_cast<std::uint32_t>(bits[Word] >> Shift | bits[Word + 1] << (64 - Shift)) & SlotBits;
    else
        return static_cast<std::uint32_t>(bits[Word] >> Shift) & SlotBits;
}

int widestScan()
{
#if defined(TAVORIN_SEARCH_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return 32;
#endif
#if defined(__SSE2__)
    return 16;
#else
    return 1;
#endif
}

} // namespace

RecordSearchPattern::RecordSearchPattern(std::u16string_view query, bool ignoreAccents, bool exact, Width width)
    : ignoreAccents_(ignoreAccents)
    , exact_(exact)
    , width_(width == Width::Widest ? widestScan() : width == Width::Sixteen ? std::min(widestScan(), 16) : 1)
{
    query_ = foldForSearch(asStored(exact ? verbdata::withoutFilling(query) : query), ignoreAccents);
    units_ = static_cast<int>(query_.size());
    // No slot reads as more units than it has bytes.
    if (units_ > SlotSize || units_ == 0)
        return;
    unsure_ = query_.find(Replacement) != std::u16string::npos;
    const CodeTable& codes = CodeTable::get();
    steps_.resize(static_cast<std::size_t>(units_));
    for (int k = 0; k < units_; ++k) {
        Step& step = steps_[static_cast<std::size_t>(k)];
        const char16_t unit = query_[static_cast<std::size_t>(k)];
        for (int b = 0; b < 256; ++b)
            if (foldForSearch(codes.single(static_cast<unsigned char>(b)), ignoreAccents) == unit)
                step.kind[static_cast<std::size_t>(b)] |= Single;
        const auto [first, last] = codes.pairsFoldingTo(unit, ignoreAccents);
        for (auto it = first; it != last; ++it) {
            const unsigned lead = (*it >> 8) & 0xFF;
            const unsigned trail = *it & 0xFF;
            if (!step.trails[lead]) {
                trails_.push_back({});
                step.trails[lead] = static_cast<std::uint16_t>(trails_.size());
                step.kind[lead] |= Lead;
            }
            trails_[step.trails[lead] - 1u][trail >> 6] |= std::uint64_t{1} << (trail & 63);
        }
    }
    for (int b = 0; b < 256; ++b) {
        const auto i = static_cast<std::size_t>(b);
        std::uint8_t marks = 0;
        if (steps_[0].kind[i] & Single)
            marks |= StartSingle;
        if (steps_[0].kind[i] & Lead)
            marks |= StartLead;
        // A code read as two units may hold the query's first unit as its
        // second, or its second unit as its first.
        if (codes.leadsTwoUnits(static_cast<unsigned char>(b)))
            marks |= units_ > 1 ? TwoUnits | Next : TwoUnits;
        if (units_ > 1 && steps_[1].kind[i] != 0)
            marks |= Next;
        marks_[i] = marks;
    }
    // A one-unit query that is no filling is found wherever its byte stands alone.
    sureSingles_ = units_ == 1 && !exact_ && !unsure_ && query_[0] != u' ' && query_[0] != 0;
    // The trail bytes of the first unit's codes: a lead byte starts a
    // match only before one of them.
    for (int b = 0; b < 256; ++b)
        if (const std::uint16_t index = steps_[0].trails[static_cast<std::size_t>(b)])
            for (std::size_t w = 0; w < 4; ++w)
                firstTrails_[w] |= trails_[index - 1u][w];
    // Each mark's bytes as comparisons; a byte and the one that differs
    // from it only in 0x20 (a letter's other case) make one.
    for (int m = 0; m < Marks; ++m) {
        const std::uint8_t mark = static_cast<std::uint8_t>(1 << m);
        auto& list = compares_[static_cast<std::size_t>(m)];
        for (int b = 0; b < 256; ++b) {
            if (!(marks_[static_cast<std::size_t>(b)] & mark))
                continue;
            const int other = b ^ 0x20;
            if (!(marks_[static_cast<std::size_t>(other)] & mark))
                list.push_back({static_cast<unsigned char>(b), 0});
            else if (other > b)
                list.push_back({static_cast<unsigned char>(b | 0x20), 0x20});
        }
        scanBytewise_ = scanBytewise_ || list.size() > MaxCompares;
    }
}

inline RecordSearchPattern::Found RecordSearchPattern::follow(const unsigned char* slot, int p, int limit) const
{
    for (int k = 0; k < units_; ++k) {
        // Every unit takes at least a byte.
        if (limit - p < units_ - k)
            return Found::No;
        const unsigned char b = slot[p];
        const Step& step = steps_[static_cast<std::size_t>(k)];
        const std::uint8_t kind = step.kind[b];
        // A byte that reads as a character alone is never a lead byte,
        // unless the query holds U+FFFD, which goes by confirm() instead.
        if (kind & Single) {
            ++p;
            continue;
        }
        if (p + 2 > limit)
            return Found::No;
        const unsigned char t = slot[p + 1];
        if ((kind & Lead) && (trails_[step.trails[b] - 1u][t >> 6] >> (t & 63) & 1)) {
            p += 2;
            continue;
        }
        return (marks_[b] & TwoUnits) && CodeTable::get().isTwoUnitPair(b, t) ? Found::Unsure : Found::No;
    }
    return !exact_ || p == limit ? Found::Yes : Found::No;
}

bool RecordSearchPattern::matchSlot(const unsigned char* slot, std::uint32_t starts, std::uint32_t high,
                                    std::uint32_t filling) const
{
    if (unsure_)
        return confirm(slot);
    const std::uint32_t text = ~filling & SlotBits;
    const int limit = text == 0 ? 0 : 32 - std::countl_zero(text);
    if (exact_)
        starts &= 1;
    // Bytes below 0x80 are characters of their own: a one-unit query is
    // in such a field wherever its byte is, inside the text.
    if (high == 0 && units_ == 1)
        return (starts & ((1u << limit) - 1)) != 0 && (!exact_ || limit == 1);
    for (; starts != 0; starts &= starts - 1) {
        const int p = std::countr_zero(starts);
        if (p + units_ > limit)
            return false;
        const Found found = follow(slot, p, limit);
        // A byte after a lead byte may be its trail: only reading the slot
        // from a byte of 0x80 or more before it tells.
        if (found == Found::No || ((high & ((1u << p) - 1)) != 0 && !startsCharacter(slot, p, std::countr_zero(high))))
            continue;
        return found == Found::Yes || confirm(slot);
    }
    return false;
}

std::uint64_t RecordSearchPattern::matchRecord(const unsigned char* record) const
{
    if (units_ == 0 || units_ > SlotSize)
        return 0;
    // One stream for each mark, then the bytes of 0x80 or more and those
    // that may be filling, bit i for byte i.
    std::uint64_t streams[Marks + 2][Words + 1];
    int done = 0;
#if defined(__SSE2__)
    if (width_ > 1 && !scanBytewise_) {
        for (std::size_t m = 0; m < Marks; ++m) {
            if (compares_[m].empty())
                std::fill(streams[m], streams[m] + Words, 0);
            else
                markStream(width_, record, compares_[m], streams[m]);
        }
        done = WideMarked;
    }
#endif
    if (done == 0)
        for (int m = 0; m < Marks; ++m)
            std::fill(streams[m], streams[m] + Words, 0);
    for (int m = 0; m < Marks + 2; ++m)
        streams[m][Words] = 0;
    // What the comparisons did not reach, or all of it when there are too
    // many of them: a byte at a time.
    for (int i = done; i < RecordBytes; ++i) {
        const std::uint8_t marks = marks_[record[i]];
        for (int m = 0; m < Marks; ++m)
            streams[m][i >> 6] |= static_cast<std::uint64_t>(marks >> m & 1) << (i & 63);
    }
    // Where a match may start: the query's first unit, alone or as a lead,
    // and its second unit right after it; or a code read as two units.
    const std::uint64_t* single = streams[0];
    const std::uint64_t* lead = streams[1];
    const std::uint64_t* next = streams[2];
    const std::uint64_t* twoUnits = streams[3];
    std::uint64_t starts[Words + 1];
    std::uint64_t leads[Words];
    std::uint64_t any = 0;
    std::uint64_t anyLead = 0;
    for (int w = 0; w < Words; ++w) {
        std::uint64_t s = twoUnits[w];
        std::uint64_t l = lead[w];
        if (units_ == 1) {
            s |= single[w];
        } else {
            const std::uint64_t after1 = next[w] >> 1 | next[w + 1] << 63;
            const std::uint64_t after2 = next[w] >> 2 | next[w + 1] << 62;
            s |= single[w] & after1;
            l &= after2;
        }
        if (exact_) {
            s &= FieldStarts.words[w];
            l &= FieldStarts.words[w];
        }
        starts[w] = s;
        leads[w] = l;
        any |= s;
        anyLead |= l;
    }
    // A lead byte starts a match only before one of the first unit's trail bytes.
    if (anyLead != 0)
        for (int w = 0; w < Words; ++w) {
            for (std::uint64_t rest = leads[w]; rest != 0; rest &= rest - 1) {
                const int at = w * 64 + std::countr_zero(rest);
                const unsigned char t = at + 1 < RecordBytes ? record[at + 1] : 0;
                if (firstTrails_[t >> 6] >> (t & 63) & 1)
                    starts[w] |= rest & -rest;
            }
            any |= starts[w];
        }
    if (any == 0)
        return 0;
    starts[Words] = 0;

    std::uint64_t* high = streams[Marks];
    std::uint64_t* filling = streams[Marks + 1];
    int bytesDone = 0;
#if defined(__SSE2__)
    if (width_ > 1) {
        markBytes(width_, record, high, filling);
        bytesDone = WideMarked;
    }
#endif
    if (bytesDone == 0) {
        std::fill(high, high + Words, 0);
        std::fill(filling, filling + Words, 0);
    }
    for (int i = bytesDone; i < RecordBytes; ++i) {
        high[i >> 6] |= static_cast<std::uint64_t>(record[i] >> 7) << (i & 63);
        filling[i >> 6] |= static_cast<std::uint64_t>(isFilling(record[i])) << (i & 63);
    }
    // Each field where a match may start is looked at once, its bits taken
    // from the streams by shifts known when compiling.
    std::uint64_t fields = 0;
    auto field = [&]<int F>(std::integral_constant<int, F>) {
        const std::uint32_t startsHere = window<F>(starts);
        if (startsHere == 0)
            return;
        const std::uint32_t highHere = window<F>(high);
        // Most fields that hold a one-unit query hold it as a byte of its
        // own before any byte of 0x80 or more: found without a closer look.
        if (sureSingles_ && (window<F>(single) & (highHere == 0 ? SlotBits : (highHere & -highHere) - 1)) != 0)
            fields |= std::uint64_t{1} << F;
        else if (matchSlot(record + F * SlotSize, startsHere, highHere, window<F>(filling)))
            fields |= std::uint64_t{1} << F;
    };
    [&]<int... F>(std::integer_sequence<int, F...>) {
        (field(std::integral_constant<int, F>{}), ...);
    }(std::make_integer_sequence<int, Fields>{});
    return fields;
}

std::size_t RecordSearchPattern::readSlot(const unsigned char* slot, int length, char16_t* out)
{
    return CodeTable::get().read(slot, length, out);
}

bool RecordSearchPattern::confirm(const unsigned char* slot) const
{
    char16_t text[SlotSize];
    const std::size_t n = verbdata::FieldCodec::local().decode(reinterpret_cast<const char*>(slot), SlotSize, text);
    return matchesRead(std::u16string(verbdata::withoutFilling(std::u16string_view(text, n))));
}

bool RecordSearchPattern::matchesText(std::u16string_view text) const
{
    return matchesRead(asStored(verbdata::withoutFilling(text)));
}

bool RecordSearchPattern::matchesRead(std::u16string value) const
{
    if (units_ == 0)
        return false;
    for (char16_t& unit : value)
        unit = foldForSearch(unit, ignoreAccents_);
    return exact_ ? value == query_ : value.find(query_) != std::u16string::npos;
}

} // namespace editing
