#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    // The same written to the 20 bytes at `slot`, from the tables with no
    // text made on the way: what a batch of records is written with.
    void encodeInto(std::u16string_view text, char* slot);
    // The slot as encodeAll's bytes cut to 20 give it: what encode must
    // agree with.
    Slot encodeByCut(std::u16string_view text);
    // How many bytes the text takes in the file before any cut.
    std::size_t encodedLength(std::u16string_view text);
    // Bytes that are not valid read as U+FFFD, one per byte, in place.
    std::u16string decode(const char* slot, std::size_t size = SlotSize);
    // The same into `out`, which has room for `size` code units (no field
    // reads as more units than it has bytes); returns the units written.
    std::size_t decode(const char* slot, std::size_t size, char16_t* out);

    // The codec of this thread, made on first use. Each of its converters
    // is opened the first time a text needs it (ASCII needs none), so a
    // codec that is made and little used costs next to nothing.
    static FieldCodec& local();

    // The text's bytes before any cut, as encode() writes them: through
    // tables of what iconv gives for each character, asked once a block of
    // 256 the first time one of them is met.
    std::string encodeAll(std::u16string_view text);
    // The same asked of iconv for the whole text, character by character
    // where CP932 has no form: what the tables must agree with.
    std::string encodeAllByIconv(std::u16string_view text);

private:
    // The Shift_JIS-2004 code of `units` code units when it is one code in
    // rows 0x85 or 0x86.
    bool toX0213Row(const char* in, std::size_t units, std::string& code);

    // Decoding goes through tables of what iconv gives for each byte and
    // each double-byte code, asked once, the first time a row is met: iconv
    // stays the judge of every code, at a fraction of its cost per field.
    // An entry holds one or two code units (a code of row 0x86 may read as
    // a pair), or one of the marks below.
    using Entry = std::uint32_t;
    static constexpr Entry Invalid = 0xFFFFFFFF;
    static constexpr Entry Lead = 0xFFFFFFFE;
    using Row = std::array<Entry, 256>;
    Entry askIconv(iconv_t cd, const char* bytes, std::size_t size);
    const std::array<Entry, 256>& singles();
    const Row& cp932Row(unsigned char lead);
    const Row& x0213Row(unsigned char lead);

    // Encoding goes the other way through tables of what iconv gives for
    // each code unit: its one or two bytes in CP932, else its code of rows
    // 0x85/0x86, else none ('?'); a unit iconv must judge beside its
    // neighbours (a surrogate) sends the whole text to iconv.
    using Code = std::uint32_t;
    static constexpr Code CodeBytes = 0xFFFF;      // one byte, or two with the first high
    static constexpr int CodeLengthShift = 16;     // 0 (none), 1 or 2 bytes
    static constexpr Code NotCp932 = 1u << 18;     // may begin a pair of row 0x86
    static constexpr Code ByIconv = 1u << 19;
    // For encodeInto: the first of a pair of row 0x86 (NotCp932 says it
    // may be; this, that it is), and a code whose first byte does not tell
    // its length as Shift_JIS lead bytes do, which encodeByCut then cuts.
    static constexpr Code MayPair = 1u << 20;
    static constexpr Code Odd = 1u << 21;
    using CodeRow = std::array<Code, 256>;
    const CodeRow& codeRow(unsigned char high)
    {
        const CodeRow* row = codes_[high];
        return row ? *row : fillCodeRow(high);
    }
    const CodeRow& fillCodeRow(unsigned char high);
    // Row 0x86's codes that read as two characters (˩˥, æ̀ ...), written
    // for the pair where the first has no CP932 form.
    struct PairCode {
        char16_t first;
        char16_t second;
        std::uint16_t code;
    };
    const std::vector<PairCode>& pairCodes();
    bool encodeByTables(std::u16string_view text, std::string& out);

    // This codec's copy of the rows shared by every thread's codec (the
    // batch append encodes on several): each row is made once a process.
    std::array<const CodeRow*, 256> codes_{};
    std::vector<PairCode> pairs_;
    bool pairsKnown_ = false;

    std::array<Entry, 256> single_;
    bool singlesKnown_ = false;
    std::array<std::unique_ptr<Row>, 256> doubles_;
    std::array<std::unique_ptr<Row>, 2> x0213_; // rows 0x85 and 0x86

    // Opened on first use: glibc loads and relocates a module for each
    // encoding, which costs more than a small table's whole export.
    static iconv_t closed() { return reinterpret_cast<iconv_t>(-1); }
    iconv_t toCp932();
    iconv_t fromCp932();
    iconv_t toX0213();
    iconv_t fromX0213();
    iconv_t toCp932_ = closed();
    iconv_t fromCp932_ = closed();
    iconv_t toX0213_ = closed();
    iconv_t fromX0213_ = closed();
};

// True for a Shift_JIS lead byte (the first of a double-byte character).
inline bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace verbdata
