#include "ExportFields.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "Utf8.h"

namespace exchange {

namespace {

bool isAsciiSlot(const char* slot)
{
    static_assert(ExportFields::SlotSize == 20);
    std::uint64_t a, b;
    std::uint32_t c;
    std::memcpy(&a, slot, 8);
    std::memcpy(&b, slot + 8, 8);
    std::memcpy(&c, slot + 16, 4);
    return ((a | b) & 0x8080808080808080ull) == 0 && (c & 0x80808080u) == 0;
}

// The length of an ASCII slot without its filling (blanks and U+0000),
// a word at a time: a byte is filling when it is 0 once its 0x20 bit is
// cleared.
std::size_t filledLength(const char* slot)
{
    constexpr std::uint64_t Blanks = 0x2020202020202020ull;
    std::uint64_t a, b;
    std::uint32_t c;
    std::memcpy(&a, slot, 8);
    std::memcpy(&b, slot + 8, 8);
    std::memcpy(&c, slot + 16, 4);
    // Little-endian: the highest byte that is not filling is the last.
    auto last = [](std::uint64_t word) { return static_cast<std::size_t>((63 - __builtin_clzll(word)) / 8) + 1; };
    static_assert(std::endian::native == std::endian::little);
    if (const std::uint64_t x = c & ~static_cast<std::uint32_t>(Blanks))
        return 16 + last(x);
    if (const std::uint64_t x = b & ~Blanks)
        return 8 + last(x);
    if (const std::uint64_t x = a & ~Blanks)
        return last(x);
    return 0;
}

} // namespace

void ExportFields::fromRecord(const verbdata::VerbRecord& record)
{
    for (int i = 0; i < Count; ++i) {
        auto& own = own_[static_cast<std::size_t>(i)];
        const std::size_t n = putUtf8(verbdata::withoutFilling(record.fieldView(i)), own.data());
        view_[static_cast<std::size_t>(i)] = std::string_view(own.data(), n);
    }
}

namespace {

// Where the codec reads a byte of 0x80 or above beside the next one: how
// many bytes it takes (one, or two for a double-byte code) and what it
// reads them as, in UTF-8. The codec is asked, once for each pair met, so
// that it stays the judge of every code: a byte that reads alone (single-
// byte katakana) takes one whatever follows; otherwise a pair the codec
// reads whole takes two, and one it does not reads as U+FFFD for the first
// byte, the next read afresh.
struct Step {
    std::uint8_t taken = 1;
    std::uint8_t size = 0;
    char bytes[8] = {};
};

class SlotTables {
public:
    explicit SlotTables(verbdata::FieldCodec& codec) : codec_(codec) {}

    // The step at `byte` (0x80 or above), `next` following it, or at the
    // slot's last byte (next < 0).
    const Step& step(unsigned char byte, int next)
    {
        auto& row = rows_[byte - 0x80];
        if (!row)
            row = makeRow(byte);
        return (*row)[next < 0 ? 256 : static_cast<std::size_t>(next)];
    }

private:
    using Row = std::array<Step, 257>;

    static Step stepOf(std::uint8_t taken, const char16_t* units, std::size_t count)
    {
        Step s;
        s.taken = taken;
        s.size = static_cast<std::uint8_t>(putUtf8(std::u16string_view(units, count), s.bytes));
        return s;
    }

    std::unique_ptr<Row> makeRow(unsigned char byte)
    {
        auto row = std::make_unique<Row>();
        char16_t units[4];
        const char alone = static_cast<char>(byte);
        const std::size_t n = codec_.decode(&alone, 1, units);
        const bool readsAlone = !(n == 1 && units[0] == 0xFFFD);
        const Step single = stepOf(1, units, n);
        for (int next = 0; next < 256; ++next) {
            if (readsAlone) {
                (*row)[static_cast<std::size_t>(next)] = single;
                continue;
            }
            const char pair[2] = {alone, static_cast<char>(next)};
            const std::size_t m = codec_.decode(pair, 2, units);
            (*row)[static_cast<std::size_t>(next)] = units[0] == 0xFFFD ? stepOf(1, units, 1) : stepOf(2, units, m);
        }
        (*row)[256] = single;
        return row;
    }

    verbdata::FieldCodec& codec_;
    std::array<std::unique_ptr<Row>, 128> rows_;
};

SlotTables& tablesOf(verbdata::FieldCodec& codec)
{
    // One codec a thread (FieldCodec::local), and so one set of tables.
    thread_local verbdata::FieldCodec* owner = nullptr;
    thread_local std::unique_ptr<SlotTables> tables;
    if (owner != &codec) {
        tables = std::make_unique<SlotTables>(codec);
        owner = &codec;
    }
    return *tables;
}

} // namespace

void ExportFields::fromSlots(const char* record, verbdata::FieldCodec& codec)
{
    SlotTables* tables = nullptr;
    for (int i = 0; i < Count; ++i) {
        const char* slot = record + i * SlotSize;
        if (isAsciiSlot(slot)) {
            // ASCII reads as itself, and is its own UTF-8.
            view_[static_cast<std::size_t>(i)] = std::string_view(slot, filledLength(slot));
            continue;
        }
        if (!tables)
            tables = &tablesOf(codec);
        const auto* bytes = reinterpret_cast<const unsigned char*>(slot);
        char* const out = own_[static_cast<std::size_t>(i)].data();
        char* p = out;
        for (std::size_t at = 0; at < SlotSize;) {
            const unsigned char b = bytes[at];
            if (b < 0x80) {
                *p++ = static_cast<char>(b);
                ++at;
                continue;
            }
            const Step& s = tables->step(b, at + 1 < SlotSize ? bytes[at + 1] : -1);
            std::memcpy(p, s.bytes, sizeof s.bytes);
            p += s.size;
            at += s.taken;
        }
        // The filling: blanks and U+0000, one byte each in UTF-8 too, and
        // never part of another character's bytes.
        while (p > out && (p[-1] == ' ' || p[-1] == '\0'))
            --p;
        view_[static_cast<std::size_t>(i)] = std::string_view(out, static_cast<std::size_t>(p - out));
    }
}

RecordFeed::RecordFeed(std::span<const verbdata::VerbRecord> records)
    : records_(records)
    , count_(static_cast<std::int64_t>(records.size()))
{
}

RecordFeed::RecordFeed(const StoredRecords& stored)
    : stored_(&stored)
    , count_(std::max<std::int64_t>(stored.count, 0))
    , codec_(&verbdata::FieldCodec::local())
{
}

bool RecordFeed::next(ExportFields& fields)
{
    if (done_ >= count_)
        return false;
    if (!stored_) {
        fields.fromRecord(records_[static_cast<std::size_t>(done_++)]);
        return true;
    }
    constexpr std::size_t Length = verbdata::FileRecordLength;
    if (inBlock_ == blockSize_) {
        const std::int64_t n = std::min(BlockRecords, count_ - done_);
        block_.resize(static_cast<std::size_t>(std::min(BlockRecords, count_)) * Length);
        stored_->read(done_ + 1, n, block_.data());
        inBlock_ = 0;
        blockSize_ = static_cast<std::size_t>(n);
    }
    fields.fromSlots(block_.data() + inBlock_ * Length, *codec_);
    ++inBlock_;
    ++done_;
    return true;
}

} // namespace exchange
