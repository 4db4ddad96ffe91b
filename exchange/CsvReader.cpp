#include "CsvReader.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "CsvWriter.h"
#include "Utf8.h"
#include "verbdata/FieldCodec.h"

namespace exchange {

namespace {

// UTF-16 to UTF-8, where half a surrogate pair or an odd last byte becomes
// 0xFF, never valid in UTF-8: the cell holding it then reads as undecodable
// like any UTF-8 file's stray byte.
std::string utf16ToUtf8(std::string_view bytes, bool littleEndian)
{
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(littleEndian ? (a | b << 8) : (b | a << 8));
    };
    auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    auto isLow = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    std::string out;
    out.reserve(bytes.size() / 2 * 3 + 1);
    const std::size_t n = bytes.size() / 2 * 2;
    for (std::size_t i = 0; i < n; i += 2) {
        const char16_t c = unit(i);
        if (isHigh(c) && i + 2 < n && isLow(unit(i + 2))) {
            const char16_t pair[2] = {c, unit(i + 2)};
            appendUtf8(out, std::u16string_view(pair, 2));
            i += 2;
        } else if (isHigh(c) || isLow(c)) {
            out.push_back('\xFF');
        } else {
            appendUtf8(out, std::u16string_view(&c, 1));
        }
    }
    if (bytes.size() % 2)
        out.push_back('\xFF');
    return out;
}

// Where a leading apostrophe is CsvWriter's guard: the writer puts one
// before exactly these.
bool isWritersGuard(std::string_view raw) { return raw.size() >= 2 && raw[0] == '\'' && guardedStart(raw[1]); }

// The first of `stop`, LF or CR from `at` on, or the end: where an
// unquoted cell ends (`stop` the separator), or a quoted cell's plain run
// (`stop` the quote).
std::size_t cellEnd(std::string_view d, std::size_t at, char stop)
{
    const std::size_t n = d.size();
#if defined(__SSE2__)
    const __m128i s = _mm_set1_epi8(stop);
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (at + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.data() + at));
        const int hits = _mm_movemask_epi8(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, s), _mm_cmpeq_epi8(v, lf)), _mm_cmpeq_epi8(v, cr)));
        if (hits != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
        at += 16;
    }
#endif
    while (at < n && d[at] != stop && d[at] != '\n' && d[at] != '\r')
        ++at;
    return at;
}

} // namespace

CsvReader::CsvReader(std::string_view bytes)
{
    auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
    if (startsWith("\xEF\xBB\xBF")) {
        encoding_ = CsvEncoding::Utf8WithBom;
        data_ = bytes.substr(3);
    } else if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) {
        encoding_ = CsvEncoding::Utf16;
        converted_ = utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFF');
        data_ = converted_;
    } else if (const Utf8Census census = utf8Census(bytes);
               census.wellFormed >= census.illFormed) {
        encoding_ = CsvEncoding::Utf8;
        data_ = bytes;
    } else {
        encoding_ = CsvEncoding::Cp932;
        data_ = bytes;
        codec_ = &verbdata::FieldCodec::local();
    }
    separator_ = detectSeparator();
    if (data_.size() >= ReadAheadBytes)
        ahead_ = std::make_unique<Ahead>(*this);
}

// Batches in a ring: the reading thread fills the next free one, the
// caller swaps each row out of the oldest full one (its old storage goes
// back for reuse) and frees it when done.
struct CsvReader::Ahead {
    static constexpr std::size_t BatchRows = 256;
    static constexpr std::size_t Batches = 4;
    struct Batch {
        std::vector<CsvRow> rows;
        std::size_t count = 0;
        bool last = false; // no batch after it
    };

    explicit Ahead(CsvReader& reader)
        : thread([this, &reader] { reader.readAhead(*this); })
    {
    }

    std::array<Batch, Batches> ring;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t filled = 0; // batches filled so far
    std::size_t taken = 0;  // batches the caller is done with
    bool stop = false;
    std::exception_ptr failure;
    Batch* current = nullptr; // the caller's
    std::size_t at = 0;       // its next row
    std::jthread thread;      // last: started once the rest is there
};

CsvReader::~CsvReader()
{
    if (ahead_) {
        {
            const std::lock_guard lock(ahead_->mutex);
            ahead_->stop = true;
        }
        ahead_->changed.notify_all();
        ahead_->thread.join();
    }
}

void CsvReader::readAhead(Ahead& ahead)
{
    Ahead* const a = &ahead;
    // CP932 through this thread's own codec.
    if (codec_)
        codec_ = &verbdata::FieldCodec::local();
    for (;;) {
        Ahead::Batch* batch;
        {
            std::unique_lock lock(a->mutex);
            a->changed.wait(lock, [&] { return a->stop || a->filled - a->taken < Ahead::Batches; });
            if (a->stop)
                return;
            batch = &a->ring[a->filled % Ahead::Batches];
        }
        batch->count = 0;
        batch->last = false;
        std::exception_ptr failure;
        try {
            while (batch->count < Ahead::BatchRows) {
                if (batch->rows.size() == batch->count)
                    batch->rows.emplace_back();
                if (!readOne(batch->rows[batch->count])) {
                    batch->last = true;
                    break;
                }
                ++batch->count;
            }
        } catch (...) {
            failure = std::current_exception();
            batch->last = true;
        }
        {
            const std::lock_guard lock(a->mutex);
            a->failure = failure;
            ++a->filled;
        }
        a->changed.notify_all();
        if (batch->last)
            return;
    }
}

template <typename CellSink>
CsvReader::Status CsvReader::record(Cursor& c, char sep, std::string& quoted, std::int64_t& blankLines,
                                    std::int64_t& startLine, CellSink&& cell)
{
    const std::string_view d = data_;
    const std::size_t n = d.size();
    // A line end at `at`: its length, or 0.
    auto lineEnd = [&](std::size_t at) -> std::size_t {
        if (d[at] == '\n')
            return 1;
        if (d[at] == '\r')
            return at + 1 < n && d[at + 1] == '\n' ? 2 : 1;
        return 0;
    };

    blankLines = 0;
    while (c.at < n) {
        const std::size_t end = lineEnd(c.at);
        if (end == 0)
            break;
        c.at += end;
        ++c.line;
        ++blankLines;
    }
    if (c.at >= n)
        return Status::End;
    startLine = c.line;

    for (;;) {
        // One cell from c.at.
        if (d[c.at] != '"') {
            const std::size_t from = c.at;
            c.at = cellEnd(d, c.at, sep);
            cell(d.substr(from, c.at - from));
        } else {
            const std::int64_t openLine = c.line;
            quoted.clear();
            ++c.at;
            for (;;) {
                if (c.at >= n) {
                    c.line = openLine;
                    return Status::Unterminated;
                }
                const char ch = d[c.at];
                if (ch == '"') {
                    if (c.at + 1 < n && d[c.at + 1] == '"') {
                        quoted.push_back('"');
                        c.at += 2;
                        continue;
                    }
                    ++c.at;
                    break;
                }
                if (const std::size_t end = lineEnd(c.at)) {
                    quoted.append(d.substr(c.at, end));
                    c.at += end;
                    ++c.line;
                    continue;
                }
                // Up to the next quote or line break at once.
                const std::size_t stop = cellEnd(d, c.at + 1, '"');
                quoted.append(d.substr(c.at, stop - c.at));
                c.at = stop;
            }
            // Text after the closing quote belongs to the cell as it is.
            const std::size_t from = c.at;
            c.at = cellEnd(d, c.at, sep);
            quoted.append(d.substr(from, c.at - from));
            cell(std::string_view(quoted));
        }
        if (c.at >= n)
            return Status::Record;
        if (d[c.at] == sep) {
            ++c.at;
            if (c.at >= n) {
                cell(std::string_view());
                return Status::Record;
            }
            continue;
        }
        c.at += lineEnd(c.at);
        ++c.line;
        return Status::Record;
    }
}

char CsvReader::detectSeparator() const
{
    // Commas and tabs outside quotes in the first record. A quote opens a
    // quoted cell at the start of a line or after either separator, so the
    // count does not depend on the answer: a file our writer made, whose
    // cells with tabs are quoted, always reads as comma separated.
    const std::string_view d = data_;
    std::size_t at = 0;
    while (at < d.size() && (d[at] == '\r' || d[at] == '\n'))
        ++at;
    int commas = 0;
    int tabs = 0;
    bool cellStart = true;
    while (at < d.size()) {
        const char c = d[at];
        if (c == '"' && cellStart) {
            const std::size_t close = [&] {
                std::size_t i = at + 1;
                for (; i < d.size(); ++i) {
                    if (d[i] != '"')
                        continue;
                    if (i + 1 < d.size() && d[i + 1] == '"')
                        ++i;
                    else
                        break;
                }
                return i;
            }();
            at = close + 1;
            cellStart = false;
            continue;
        }
        if (c == '\r' || c == '\n')
            break;
        cellStart = c == ',' || c == '\t';
        commas += c == ',';
        tabs += c == '\t';
        ++at;
    }
    constexpr int Separators = 52;
    if (commas == Separators)
        return ',';
    if (tabs == Separators)
        return '\t';
    return tabs > commas ? '\t' : ',';
}

bool CsvReader::decode(std::string_view raw, std::u16string& out)
{
    if (isWritersGuard(raw))
        raw.remove_prefix(1);
    if (codec_) {
        out.resize(raw.size());
        out.resize(codec_->decode(raw.data(), raw.size(), out.data()));
        // No CP932 code stands for U+FFFD: each one is a byte that did not decode.
        return out.find(u'\xFFFD') == std::u16string::npos;
    }
    return decodeUtf8(raw, out) == 0;
}

bool CsvReader::next(CsvRow& row)
{
    if (!ahead_)
        return readOne(row);
    Ahead& a = *ahead_;
    for (;;) {
        if (a.current) {
            if (a.at < a.current->count) {
                std::swap(row, a.current->rows[a.at++]);
                return true;
            }
            if (a.current->last) {
                if (a.failure)
                    std::rethrow_exception(a.failure);
                return false;
            }
            {
                const std::lock_guard lock(a.mutex);
                ++a.taken;
                a.current = nullptr;
            }
            a.changed.notify_all();
        }
        std::unique_lock lock(a.mutex);
        a.changed.wait(lock, [&] { return a.filled > a.taken; });
        a.current = &a.ring[a.taken % Ahead::Batches];
        a.at = 0;
    }
}

bool CsvReader::readOne(CsvRow& row)
{
    if (error_)
        return false;
    std::size_t count = 0;
    std::int64_t blank = 0;
    std::int64_t start = cursor_.line;
    row.undecodable.clear();
    const Status status = record(cursor_, separator_, quoted_, blank, start, [&](std::string_view raw) {
        if (count < MaxCellsKept) {
            if (count == row.cells.size())
                row.cells.emplace_back();
            row.undecodable.push_back(!decode(raw, row.cells[count]));
        }
        ++count;
    });
    rowNumber_ += blank;
    if (status == Status::End)
        return false;
    ++rowNumber_;
    if (status == Status::Unterminated) {
        error_ = CsvError{CsvError::Kind::UnterminatedQuote, rowNumber_, cursor_.line};
        return false;
    }
    row.cells.resize(std::min(count, MaxCellsKept));
    row.columns = count;
    row.number = rowNumber_;
    row.line = start;
    return true;
}

std::vector<CsvRow> CsvReader::readAll()
{
    std::vector<CsvRow> rows;
    CsvRow row;
    while (next(row))
        rows.push_back(row);
    return rows;
}

} // namespace exchange
