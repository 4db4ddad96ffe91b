// The CSV reader and the UTF-8 decoder read 16 bytes at a time where they
// can; here they must give what the plain loops they replaced gave, kept
// below as the reference, on tricky inputs: quotes, doubled quotes, line
// breaks of every kind inside and outside quotes, a BOM, tabs, leading
// apostrophes, blank lines, bad UTF-8, CP932, and cells long enough to
// cross every 16-byte boundary.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/CsvReader.h"
#include "exchange/Utf8.h"
#include "verbdata/FieldCodec.h"

namespace {

using exchange::CsvEncoding;
using exchange::CsvReader;
using exchange::CsvRow;

namespace before {

// The decoder as it was: a unit at a time.
std::size_t sequence(std::string_view s, std::size_t at, char32_t& cp, std::size_t& bad)
{
    // A plain char may be signed, which would make 0xC3 negative and fail the range checks below,
    // so each byte is read as unsigned.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(at);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t length;
    // These bounds hold for the second byte alone; later bytes take 0x80 to 0xBF. Four lead bytes
    // narrow them: after E0 or F0 a lower second byte would be an overlong form, after ED a higher
    // one would encode a surrogate, and after F4 a higher one would pass U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0)
            low = 0xA0;
        else if (b0 == 0xED)
            high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            low = 0x90;
        else if (b0 == 0xF4)
            high = 0x8F;
    } else {
        // Lands here for a stray continuation byte, for C0 and C1, which could only begin overlong
        // forms, and for F5 and above. The one byte is replaced by itself.
        bad = 1;
        return 0;
    }
    // On failure `bad` is the count of bytes accepted so far, lead included, so the caller resumes
    // at the offending byte. E8 A9 'a' fails at k = 2: one replacement for two bytes, and the 'a'
    // survives. ED A0 80 fails at k = 1, then A0 and 80 each fail alone, which makes three
    // replacements.
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= s.size()) {
            bad = k;
            return 0;
        }
        const unsigned char b = byte(at + k);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (b < lo || b > hi) {
            bad = k;
            return 0;
        }
        // Each continuation byte adds six bits: C3 B1 starts with 0x03, and (0x03 << 6) | 0x31
        // gives 0xF1, ñ.
        cp = (cp << 6) | (b & 0x3F);
    }
    return length;
}

// Returns the number of U+FFFD it put in for ill-formed bytes. A failed sequence reports at least
// one bad byte, so the loop moves forward on bad input too.
std::size_t decodeUtf8(std::string_view bytes, std::u16string& out)
{
    out.clear();
    std::size_t replaced = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        char32_t cp;
        std::size_t bad = 0;
        const std::size_t length = sequence(bytes, i, cp, bad);
        if (length == 0) {
            out.push_back(u'\uFFFD');
            ++replaced;
            i += bad;
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
            i += length;
        } else {
            // Beyond the 16-bit range a character becomes two units, ten bits in each: U+1F600
            // leaves 0xF600, whose high bits 0x3D give D83D and low bits 0x200 give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            i += length;
        }
    }
    return replaced;
}

// `number` counts records, blank lines included, and `line` is the physical line where the record
// starts; a line break inside quotes moves the second but not the first.
struct Row {
    std::vector<std::u16string> cells;
    std::vector<bool> undecodable;
    std::int64_t number = 0;
    std::int64_t line = 0;
    bool operator==(const Row&) const = default;
};

// Tells an apostrophe put before a risky first character from one that belongs to the text:
// "'=1+2" and "''" lose their first apostrophe, while "'tis" and a lone "'" keep it.
bool isWritersGuard(std::string_view raw)
{
    return raw.size() >= 2 && raw[0] == '\''
        && std::string_view("=+-@\t\r'").find(raw[1]) != std::string_view::npos;
}

// The reader's records as its byte-at-a-time loops found them, with the
// encoding and separator it chose (which the change leaves alone).
std::vector<Row> read(std::string_view d, CsvEncoding encoding, char sep, bool& unterminated)
{
    if (encoding == CsvEncoding::Utf8WithBom)
        d.remove_prefix(3);
    verbdata::FieldCodec& codec = verbdata::FieldCodec::local();
    // Works on the cell's bytes once the quotes are off, so a guard inside a quoted cell is
    // dropped as well. It adds to both vectors together, which keeps their indexes in step.
    auto decode = [&](std::string_view raw, Row& row) {
        if (isWritersGuard(raw))
            raw.remove_prefix(1);
        std::u16string text;
        bool bad;
        if (encoding == CsvEncoding::Cp932) {
            text = codec.decode(raw.data(), raw.size());
            bad = text.find(u'\uFFFD') != std::u16string::npos;
        } else {
            // A UTF-8 cell may rightly hold U+FFFD as EF BF BD, so the count of replacements
            // decides here and not a search of the text.
            bad = decodeUtf8(raw, text) != 0;
        }
        row.cells.push_back(text);
        row.undecodable.push_back(bad);
    };
    const std::size_t n = d.size();
    // Gives the length of the line break at `at`, or 0 where there is none, so it also serves as a
    // condition. CR LF is one break of two bytes; a CR alone is a break too. `at` must be below n.
    auto lineEnd = [&](std::size_t at) -> std::size_t {
        if (d[at] == '\n')
            return 1;
        if (d[at] == '\r')
            return at + 1 < n && d[at + 1] == '\n' ? 2 : 1;
        return 0;
    };
    std::vector<Row> rows;
    std::size_t at = 0;
    std::int64_t line = 1;
    std::int64_t number = 0;
    unterminated = false;
    for (;;) {
        while (at < n && lineEnd(at)) {
            at += lineEnd(at);
            ++line;
            ++number;
        }
        if (at >= n)
            return rows;
        Row row;
        row.number = ++number;
        row.line = line;
        // One turn for each cell. `at` is below n whenever a turn starts: the check above sees to
        // the first cell, and the one after a separator to the rest.
        for (;;) {
            // A quote has a meaning only as the first byte of a cell; in c"d"e the quotes are
            // plain text.
            if (d[at] != '"') {
                const std::size_t from = at;
                while (at < n && d[at] != sep && d[at] != '\n' && d[at] != '\r')
                    ++at;
                decode(d.substr(from, at - from), row);
            } else {
                std::string quoted;
                ++at;
                for (;;) {
                    // The record with the open quote is dropped whole, while the rows before it
                    // are still returned.
                    if (at >= n) {
                        unterminated = true;
                        return rows;
                    }
                    if (d[at] == '"') {
                        // Must be tested before the closing quote: "c""d""" gives c"d", and only
                        // the last quote ends the cell.
                        if (at + 1 < n && d[at + 1] == '"') {
                            quoted.push_back('"');
                            at += 2;
                            continue;
                        }
                        ++at;
                        break;
                    }
                    // The break stays in the cell byte for byte. CR LF has to be taken as one, or
                    // `line` would go up twice.
                    if (const std::size_t end = lineEnd(at)) {
                        quoted.append(d.substr(at, end));
                        at += end;
                        ++line;
                        continue;
                    }
                    // The byte at `at` is already known to be neither quote nor line break, so the
                    // search starts after it. Separators are not looked for: inside quotes they
                    // are text.
                    std::size_t stop = at + 1;
                    while (stop < n && d[stop] != '"' && d[stop] != '\n' && d[stop] != '\r')
                        ++stop;
                    quoted.append(d.substr(at, stop - at));
                    at = stop;
                }
                // What follows the closing quote, up to the separator or line break, joins the
                // cell: "b"tail reads as btail.
                const std::size_t from = at;
                while (at < n && d[at] != sep && d[at] != '\n' && d[at] != '\r')
                    ++at;
                quoted.append(d.substr(from, at - from));
                decode(quoted, row);
            }
            if (at >= n)
                break;
            // A separator as the last byte of the data still opens one more cell, so "x," gives
            // two cells, the second empty.
            if (d[at] == sep) {
                ++at;
                if (at >= n) {
                    decode("", row);
                    break;
                }
                continue;
            }
            // Only a line break can stand here, the separator and the end of the data having been
            // dealt with, so this moves on by 1 or 2.
            at += lineEnd(at);
            ++line;
            break;
        }
        rows.push_back(std::move(row));
    }
}

} // namespace before

// Hands back the encoding and separator the reader chose, so that the reference splits the same
// bytes by the same choices. The braces fill Row in the order of its declaration.
std::vector<before::Row> readNow(std::string_view bytes, CsvEncoding& encoding, char& sep, bool& unterminated)
{
    CsvReader reader(bytes);
    encoding = reader.encoding();
    sep = reader.separator();
    std::vector<before::Row> rows;
    CsvRow row;
    while (reader.next(row))
        rows.push_back({row.cells, row.undecodable, row.number, row.line});
    unterminated = reader.error().has_value();
    return rows;
}

// The size check must stop the function, since the loop indexes both vectors by one count. An
// ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as
// well.
void expectAsBefore(const std::string& bytes)
{
    CsvEncoding encoding;
    char sep;
    bool unterminated;
    const std::vector<before::Row> now = readNow(bytes, encoding, sep, unterminated);
    bool unterminatedBefore;
    const std::vector<before::Row> then = before::read(bytes, encoding, sep, unterminatedBefore);
    ASSERT_EQ(unterminated, unterminatedBefore);
    ASSERT_EQ(now.size(), then.size());
    for (std::size_t i = 0; i < now.size(); ++i)
        ASSERT_TRUE(now[i] == then[i]) << "row " << i + 1;
}

TEST(ReadingAsBefore, TrickyFilesReadAsTheByteLoopsReadThem)
{
    const std::string long16 = "abcdefghijklmnop";
    // Some literals are split after a hex escape because the escape would otherwise take in the
    // next letters: "\xBF" followed directly by "a" would read as one longer number.
    const std::string cases[] = {
        "",
        "a,b\nc,d\n",
        "\xEF\xBB\xBF" "a,b\r\nc,d\r\n",
        "\"a,b\",\"c\"\"d\"\"\",e\n",
        "\"line one\r\nline two\",x\r\n\"a\rb\",\"c\nd\"\ny,z",
        "a\tb\t\"c\td\"\n" + long16 + "\t" + long16 + long16 + "\n",
        "'=1+2,'+x,'-,'@,'',''',\"'\t\",'tis,'\n",
        "\n\n\r\n\ra,b\n\n\nc\n\n",
        "a,\"b\"tail,c\"d\"e,\n",
        "h\xC3\xA1" "blar,a\xFF" "b,\xE8\xA9,\xF0\x9F\x98\x80\xED\xA0\x80" + long16 + "\xC3\n",
        "\x82\xA0\x82\xA2,\x85\x87" "adir,\x81\x40\x81,\x85\x40" + long16 + "\n",
        "\"" + long16 + long16 + "\"\"" + long16 + "\r\n" + long16 + "\"," + long16 + long16 + long16 + "\n",
        "a,b,\"unterminated\n" + long16 + long16,
        long16 + long16 + "," + long16 + "," + std::string(40, ',') + "\n" + long16,
        "x,",
        "\"\"",
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        ASSERT_NO_FATAL_FAILURE(expectAsBefore(bytes));
    }
}

// Generated files of the same pieces in every order and length, so that
// each special byte falls at every place of a 16-byte block.
TEST(ReadingAsBefore, GeneratedFilesReadAsTheByteLoopsReadThem)
{
    // The comma is listed twice to be drawn twice as often. Single bytes such as C3 and FF leave
    // sequences cut or ill-formed wherever they fall.
    const std::string pieces[] = {"a", "bcdefgh", ",", ",", "\t", "\"", "\"\"", "\r\n", "\n", "\r", "'", "'=",
                                  "\xC3\xA9", "\xE8\xA9\xB1", "\xFF", "\xC3", "\x85\x87", "0123456789abcdef"};
    // The fixed seed and the plain remainder give the same files on every platform, so a failing
    // file number can be run again; the standard distributions may differ between libraries.
    std::mt19937 random(2024);
    for (int file = 0; file < 3000; ++file) {
        std::string bytes = file % 7 == 0 ? "\xEF\xBB\xBF" : "";
        const int count = 1 + static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % std::size(pieces)];
        SCOPED_TRACE(testing::Message() << "file " << file);
        ASSERT_NO_FATAL_FAILURE(expectAsBefore(bytes));
    }
}

TEST(ReadingAsBefore, Utf8DecodesAsTheUnitLoopDecoded)
{
    // Whole characters stand beside overlong, surrogate, out-of-range and cut sequences. A cut one
    // may be followed by ASCII, by another lead byte or by a continuation byte that completes it.
    const std::string pieces[] = {"a", "0123456789", "\xC3\xB1", "\xE8\xA9\xB1", "\xF0\x9F\x98\x80", "\xC0\xAF",
                                  "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80", "\xE8\xA9", "\xF0\x9F\x98", "\xFF",
                                  "abcdefghijklmnop"};
    std::mt19937 random(7);
    for (int text = 0; text < 5000; ++text) {
        std::string bytes;
        const int count = static_cast<int>(random() % 24);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % std::size(pieces)];
        // Starts filled to show that the decoder clears its output and doesn't append to it.
        std::u16string now = u"left over";
        std::u16string then;
        const std::size_t replacedNow = exchange::decodeUtf8(bytes, now);
        const std::size_t replacedThen = before::decodeUtf8(bytes, then);
        ASSERT_EQ(now, then) << "text " << text;
        ASSERT_EQ(replacedNow, replacedThen) << "text " << text;
    }
}

} // namespace

namespace {

// A large input is read ahead on a thread of its own: the rows, their
// numbers and lines, an unterminated quote at the very end, and a reader
// let go before its end, as for any input.
TEST(ReadingAsBefore, ALargeFileReadAheadReadsAsTheByteLoopsReadIt)
{
    // The quoted piece is one cell over two lines only where it starts a cell; after "abc" its
    // quotes are plain text and its CR LF ends the row.
    const std::string pieces[] = {"abc", "de\xC3\xA9", ",", ",", "\t", "\"x,\"\"y\"\"\r\nz\"", "\r\n", "\n", "'=",
                                  "\xFF", "0123456789abcdef", "\n\n"};
    std::mt19937 random(99);
    std::string bytes = "\xEF\xBB\xBF";
    while (bytes.size() < (std::size_t{3} << 20))
        bytes += pieces[random() % std::size(pieces)];
    ASSERT_NO_FATAL_FAILURE(expectAsBefore(bytes));
    // The line break puts the quote at the start of a cell, where it opens one; after other text
    // it would be an ordinary character.
    ASSERT_NO_FATAL_FAILURE(expectAsBefore(bytes + "\n\"never closed,a,b"));
    // CP932: the reading thread decodes through a codec of its own.
    std::string cp932;
    while (cp932.size() < (std::size_t{2} << 20))
        cp932 += "\x82\xA0\x82\xA2,\x85\x87" "adir,\x81\x40\r\n";
    ASSERT_NO_FATAL_FAILURE(expectAsBefore(cp932));
    {
        CsvReader reader(bytes);
        CsvRow row;
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(reader.next(row));
    } // let go halfway: nothing waits
}

} // namespace
