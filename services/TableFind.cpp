#include "TableFind.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editing/RecordSearchPattern.h"
#include "exchange/Utf8.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/VerbRecord.h"
#include "vocabulary/Names.h"

namespace services {

namespace {

using verbdata::FieldCodec;
using verbdata::VerbRecord;

constexpr int Fields = VerbRecord::FieldCount;
constexpr int SlotSize = FieldCodec::SlotSize;
constexpr int RecordBytes = Fields * SlotSize;
constexpr std::uint32_t SlotBits = (1u << SlotSize) - 1;

// A block of records: its bytes stay in the processor's cache while they
// are searched and their lines made.
constexpr int BlockRecords = 128;
// Blocks searched ahead of the one being written: bounds the memory a query
// found everywhere takes while its lines wait (a few MiB).
constexpr int BlocksAhead = 32;
// Lines go on in pieces of at least this size, unless they are the last.
constexpr std::size_t Piece = 64 * 1024;
// The longest a cell's UTF-8 can be: 20 units of three bytes.
constexpr std::size_t MaxCell = 3 * SlotSize;

// Bit i for byte i of the slot: the filling bytes (0x20, 0x00), the bytes
// of 0x80 or more, and those below 0x20 (what the cell writes as a blank).
struct SlotBytes {
    std::uint32_t filling = 0, high = 0, control = 0;
};

SlotBytes classify(const unsigned char* slot)
{
    SlotBytes bits;
#if defined(__SSE2__)
    // Bytes 0-15 and 4-19: the slot without reading past its end.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot));
    const __m128i rest = _mm_loadu_si128(reinterpret_cast<const __m128i*>(slot + 4));
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i zero = _mm_setzero_si128();
    const __m128i below = _mm_set1_epi8(0x1F);
    auto mask = [](__m128i v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); };
    auto both = [&](auto f) { return (mask(f(low)) | mask(f(rest)) << 4) & SlotBits; };
    bits.filling = both([&](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, zero)); });
    bits.high = both([](__m128i v) { return v; });
    bits.control = both([&](__m128i v) { return _mm_cmpeq_epi8(_mm_min_epu8(v, below), v); });
#else
    for (int i = 0; i < SlotSize; ++i) {
        bits.filling |= static_cast<std::uint32_t>(slot[i] == ' ' || slot[i] == 0) << i;
        bits.high |= static_cast<std::uint32_t>(slot[i] >> 7) << i;
        bits.control |= static_cast<std::uint32_t>(slot[i] < ' ') << i;
    }
#endif
    return bits;
}

// A decoded cell as exchange::appendUtf8 writes it (half a surrogate pair
// becomes U+FFFD), its control characters as blanks so that a line stays a
// line; a control character is a byte below 0x80 in UTF-8 as in UTF-16.
char* writeCellUtf8(const char16_t* units, std::size_t n, char* p)
{
    char* const end = p + exchange::putUtf8(std::u16string_view(units, n), p);
    for (char* c = p; c != end; ++c)
        if (static_cast<unsigned char>(*c) < ' ')
            *c = ' ';
    return end;
}

// One slot's cell at `p`, which has room for MaxCell + 32 bytes: the text
// without its filling, what is below U+0020 as a blank, in UTF-8. Returns
// the end.
char* writeCell(const unsigned char* slot, char* p)
{
    const SlotBytes bits = classify(slot);
    const std::uint32_t text = ~bits.filling & SlotBits;
    const int length = text == 0 ? 0 : 32 - std::countl_zero(text);
    const std::uint32_t inText = length == 0 ? 0 : (1u << length) - 1;
    if ((bits.high & inText) == 0) {
        // Bytes below 0x80 read as themselves; the filling is only ever
        // the trailing 0x20 and 0x00 bytes.
        std::memcpy(p, slot, SlotSize);
        for (std::uint32_t c = bits.control & inText; c != 0; c &= c - 1)
            p[std::countr_zero(c)] = ' ';
        return p + length;
    }
    // Decoded whole, as the codec reads it, and then cut: a lead byte
    // before the filling is no code with it.
    char16_t units[SlotSize];
    std::size_t n = editing::RecordSearchPattern::readSlot(slot, length, units);
    while (n > 0 && (units[n - 1] == u' ' || units[n - 1] == 0))
        --n;
    return writeCellUtf8(units, n, p);
}

// The field names as the lines hold them, between their tabs, made once,
// each in as many bytes as the longest so that it is copied in one move.
struct Captions {
    static constexpr std::size_t Room = 48;
    struct Caption {
        char bytes[Room] = {};
        std::size_t size = 0;
    };
    std::array<Caption, Fields> text;
    Captions()
    {
        for (int f = 0; f < Fields; ++f) {
            std::string caption = "\t";
            exchange::appendUtf8(caption, vocabulary::fieldName(f));
            caption += '\t';
            Caption& c = text[static_cast<std::size_t>(f)];
            c.size = std::min(caption.size(), Room);
            std::memcpy(c.bytes, caption.data(), c.size);
        }
    }
};

// A block's lines, in a buffer kept from block to block so that a query
// found everywhere does not ask the system for fresh memory each time.
struct Lines {
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t size = 0;

    void makeRoom(std::size_t bytes)
    {
        if (bytes <= capacity)
            return;
        capacity = std::max(bytes, 2 * capacity);
        data.reset(new char[capacity]);
    }
};

// The lines of one block's hits, into `out`.
std::int64_t blockLines(const editing::RecordSearch& search, const Captions& captions, int first, int count,
                        const unsigned char* bytes, Lines& out)
{
    std::array<std::uint64_t, BlockRecords> found;
    std::int64_t hits = 0;
    for (int i = 0; i < count; ++i) {
        found[static_cast<std::size_t>(i)] = search.matchRecord(bytes + static_cast<std::size_t>(i) * RecordBytes);
        hits += std::popcount(found[static_cast<std::size_t>(i)]);
    }
    out.size = 0;
    if (hits == 0)
        return 0;
    // Each line written without a check of its room: the longest it can be.
    const std::size_t line = 8 + Captions::Room + MaxCell + 32;
    out.makeRoom(static_cast<std::size_t>(hits) * line);
    char* p = out.data.get();
    for (int i = 0; i < count; ++i) {
        std::uint64_t fields = found[static_cast<std::size_t>(i)];
        if (fields == 0)
            continue;
        const unsigned char* record = bytes + static_cast<std::size_t>(i) * RecordBytes;
        char number[8];
        const std::size_t digits = static_cast<std::size_t>(std::to_chars(number, number + sizeof number, first + i).ptr - number);
        for (; fields != 0; fields &= fields - 1) {
            const int f = std::countr_zero(fields);
            std::memcpy(p, number, sizeof number);
            p += digits;
            const Captions::Caption& caption = captions.text[static_cast<std::size_t>(f)];
            std::memcpy(p, caption.bytes, Captions::Room);
            p += caption.size;
            p = writeCell(record + f * SlotSize, p);
            *p++ = '\n';
        }
    }
    out.size = static_cast<std::size_t>(p - out.data.get());
    return hits;
}

} // namespace

void appendFieldText(std::string& out, const char* slot)
{
    char cell[MaxCell + 32];
    const char* end = writeCell(reinterpret_cast<const unsigned char*>(slot), cell);
    out.append(cell, static_cast<std::size_t>(end - cell));
}

std::int64_t findInTable(editing::ModRecord& rec, const editing::RecordSearch& search,
                         const std::function<void(std::string_view)>& write, int threads)
{
    const int count = rec.recordCount();
    if (count <= 0 || search.findsNothing())
        return 0;
    static const Captions captions;
    const int blocks = (count + BlockRecords - 1) / BlockRecords;
    // Block b's lines wait in slot b % BlocksAhead until written; a worker
    // takes a block only once the block that slot held has been written.
    struct Slot {
        Lines lines;
        std::int64_t hits = 0;
        std::atomic<int> ready{-1}; // the block whose lines the slot holds
    };
    std::vector<Slot> slots(static_cast<std::size_t>(std::min(blocks, BlocksAhead)));
    const int ahead = static_cast<int>(slots.size());
    std::atomic<int> next{0};    // the next block to search
    std::atomic<int> written{0}; // the blocks written; all of them once the writing stops
    // The first failure by block: the blocks before it are still written.
    std::mutex failing;
    std::exception_ptr failure;
    std::atomic<int> failedBlock{blocks};

    auto work = [&] {
        // A record the file holds only in part reads with blanks after its
        // bytes, as the search reads it.
        std::unique_ptr<unsigned char[]> bytes;
        for (int b; (b = next.fetch_add(1)) < blocks && b < failedBlock.load();) {
            for (int w; b >= (w = written.load()) + ahead;)
                written.wait(w);
            if (written.load() >= blocks)
                return;
            Slot& slot = slots[static_cast<std::size_t>(b % ahead)];
            try {
                const int first = 1 + b * BlockRecords;
                const int n = std::min(BlockRecords, count - first + 1);
                if (!bytes)
                    bytes.reset(new unsigned char[static_cast<std::size_t>(BlockRecords) * RecordBytes]);
                // Side by side: the table is only read, each block by one pread.
                rec.ReadStoredBytes(first, n, reinterpret_cast<char*>(bytes.get()));
                slot.hits = blockLines(search, captions, first, n, bytes.get(), slot.lines);
            } catch (...) {
                const std::lock_guard lock(failing);
                if (b < failedBlock.load()) {
                    failure = std::current_exception();
                    failedBlock.store(b);
                }
            }
            slot.ready.store(b);
            slot.ready.notify_one();
        }
    };

    std::int64_t hits = 0;
    std::string piece;
    {
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        // A thread costs about a tenth of a millisecond to start and to end:
        // each is given eight blocks or more, and a table of eight blocks
        // or fewer (a thousand records) is searched on the caller's thread,
        // before its lines are written.
        const int wanted = threads > 0 ? std::min(blocks, threads)
                                       : std::clamp((blocks + 7) / 8, 1, static_cast<int>(std::min(8u, hardware)));
        const bool inline_ = wanted == 1 && blocks <= ahead;
        std::vector<std::jthread> workers;
        // However the writing ends, the workers waiting for room go on, and stop.
        struct Release {
            std::atomic<int>& written;
            int blocks;
            ~Release()
            {
                written.store(blocks);
                written.notify_all();
            }
        } release{written, blocks};
        if (inline_)
            work();
        else
            for (int t = 0; t < wanted; ++t)
                workers.emplace_back(work);
        // The blocks in order as they come; small ones go on together.
        for (int b = 0; b < blocks; ++b) {
            Slot& slot = slots[static_cast<std::size_t>(b % ahead)];
            for (int r; (r = slot.ready.load()) != b;)
                slot.ready.wait(r);
            if (b >= failedBlock.load())
                break;
            hits += slot.hits;
            const std::string_view lines(slot.lines.data.get(), slot.lines.size);
            if (piece.empty() && lines.size() >= Piece) {
                write(lines);
            } else {
                piece += lines;
                if (piece.size() >= Piece) {
                    write(piece);
                    piece.clear();
                }
            }
            written.store(b + 1);
            written.notify_all();
        }
    } // lets the workers go and joins them
    if (!piece.empty())
        write(piece);
    if (failure)
        std::rethrow_exception(failure);
    return hits;
}

} // namespace services
