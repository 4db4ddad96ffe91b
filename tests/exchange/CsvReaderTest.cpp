// The CSV reader on tables of inputs: encodings, separators, quoting, line
// ends, row numbers, and the one error that stops it.
//
// CP932 inputs were made with Python's codecs, cp932 for what Windows
// writes and shift_jis_2004 for the letters kept in rows 0x85 and 0x86:
//   python3 -c "print(''.join(c.encode('cp932') ...))" (one character at a
//   time, shift_jis_2004 where cp932 has none)
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/CsvReader.h"
#include "exchange/Utf8.h"
#include "support/CaseName.h"

namespace {

using exchange::CsvEncoding;
using exchange::CsvReader;
using exchange::CsvRow;
using Rows = std::vector<std::vector<std::u16string>>;

// One input with all that the reader must report for it. The bytes are a std::string rather than a
// C string because the UTF-16 inputs hold zero bytes.
struct ReadCase {
    const char* name;
    std::string bytes;
    CsvEncoding encoding;
    char separator;
    Rows rows;
    std::vector<std::int64_t> numbers = {}; // empty: 1, 2, 3 ...
    std::vector<std::int64_t> lines = {};   // empty: as the numbers
};

// Puts count copies of cell in one record, with count - 1 separators between them. The cell is not
// quoted, so separators inside it compete: "a\tb\tc" 53 times with commas gives 52 commas but 106
// tabs, and the reader must still choose the comma for its 53 cells.
std::string joined(const std::string& cell, char sep, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i)
            out.push_back(sep);
        out += cell;
    }
    return out;
}

std::vector<ReadCase> readCases()
{
    // A hex escape takes in every hex digit that follows, so a literal is split where the next
    // character is one, as in "\xBF" "a". The UTF-16 inputs pass their length, since construction
    // would otherwise stop at the first zero byte; the count must change with the text. In the
    // 15-byte one, D800 alone and the last odd byte each give U+FFFD, while D83D DE00 is a whole
    // pair, U+1F600.
    return {
        {"Utf8WithBomAndCrlf", "\xEF\xBB\xBF" "a,b\r\nc,d\r\n", CsvEncoding::Utf8WithBom, ',', {{u"a", u"b"}, {u"c", u"d"}}},
        {"Utf8WithoutBomLastLineWithoutEnd", "añadir,日本\nx,y", CsvEncoding::Utf8, ',', {{u"añadir", u"日本"}, {u"x", u"y"}}},
        {"Cp932WithAccentedRows",
         "hablar,habl\x85\x89,a\x85\x87" "adir,\x85UQu\x85~?,\x85" "BS\x85\x83!,\x93\xFA\x96{\x8C\xEA,\xB6\xC5\r\n",
         CsvEncoding::Cp932, ',', {{u"hablar", u"habló", u"añadir", u"¿Qué?", u"¡Sí!", u"日本語", u"ｶﾅ"}}},
        {"Cp932EveryAccentedLetter",
         "\x85W\x85_\x85" "c\x85i\x85o\x85q\x85g\x85v\x85~\x85\x83\x85\x89\x85\x8F\x85\x91\x85\x87\x85" "B\x85U\n",
         CsvEncoding::Cp932, ',', {{u"ÁÉÍÓÚÜÑáéíóúüñ¡¿"}}},
        // 表 is 95 5C: its second byte is the backslash, and must stay in the cell.
        {"Cp932QuotedWithTrailByteBackslash", "\"\x8A\x88\x97p,\x95\\\"\t" "x\n", CsvEncoding::Cp932, '\t', {{u"活用,表", u"x"}}},
        {"Cp932InvalidByteReadsAsReplacement", "\xFF,a\n", CsvEncoding::Cp932, ',', {{u"\uFFFD", u"a"}}},
        {"InvalidUtf8AfterBom", "\xEF\xBB\xBF\xFF" "a\n", CsvEncoding::Utf8WithBom, ',', {{u"\uFFFDa"}}},
        {"Utf16LittleEndianWithBom", std::string("\xFF\xFE" "a\0,\0\xF1\0\t\0b\0\r\0\n\0", 16), CsvEncoding::Utf16, ',', {{u"a", u"ñ\tb"}}},
        {"Utf16BigEndianWithBom", std::string("\xFE\xFF\0a\0\t\0\xF1", 8), CsvEncoding::Utf16, '\t', {{u"a", u"ñ"}}},
        {"Utf16HalfAPairAndAnOddByte", std::string("\xFF\xFE" "a\0\x00\xD8,\0\x3D\xD8\x00\xDE,\0b", 15), CsvEncoding::Utf16,
         ',', {{u"a\uFFFD", u"\U0001F600", u"\uFFFD"}}},
        {"TabSeparated", "a\tb,c\td\n", CsvEncoding::Utf8, '\t', {{u"a", u"b,c", u"d"}}},
        {"CommaWhenItGives53CellsThoughTabsAreMore", joined("a\tb\tc", ',', 53) + "\n", CsvEncoding::Utf8, ',',
         {std::vector<std::u16string>(53, u"a\tb\tc")}},
        {"TabWhenItGives53CellsThoughCommasAreMore", joined("x,y,z", '\t', 53) + "\n", CsvEncoding::Utf8, '\t',
         {std::vector<std::u16string>(53, u"x,y,z")}},
        {"SeparatorFromTheFirstRecordOutsideQuotes", "\"a\tb\tc\",d\ne\tf\n", CsvEncoding::Utf8, ',',
         {{u"a\tb\tc", u"d"}, {u"e\tf"}}},
        {"QuotedTabsAfterACommaAreNotCounted", "x,\"a\tb\tc\"\n", CsvEncoding::Utf8, ',', {{u"x", u"a\tb\tc"}}},
        {"QuoteAfterATabOpensACellToo", "x\t\"a,b,c\"\n", CsvEncoding::Utf8, '\t', {{u"x", u"a,b,c"}}},
        {"QuotedCellsWithSeparatorsQuotesAndLineBreaks",
         "\"a,b\",\"he said \"\"hi\"\"\",\"line1\r\nline2\nline3\"\r\nz,\"\"\r\n", CsvEncoding::Utf8, ',',
         {{u"a,b", u"he said \"hi\"", u"line1\r\nline2\nline3"}, {u"z", u""}}, {1, 2}, {1, 4}},
        {"BlankLinesAreNoRecordsButCount", "a\n\nb\r\n\r\n\r\nc\n\n", CsvEncoding::Utf8, ',', {{u"a"}, {u"b"}, {u"c"}},
         {1, 3, 6}},
        {"LoneCarriageReturnsEndLines", "a\rb\r", CsvEncoding::Utf8, ',', {{u"a"}, {u"b"}}},
        // The writer's guard goes, before = + - @, a tab, a CR or an apostrophe;
        // any other leading apostrophe is the cell's own.
        {"LeadingApostropheRemovedOnlyAsTheWritersGuard",
         "'=SUM(A1),''x,',\"'-1\",'+1,'@a,\"'\tb\",\"'\rc\",'tis,'quoted',' a,'\n", CsvEncoding::Utf8, ',',
         {{u"=SUM(A1)", u"'x", u"'", u"-1", u"+1", u"@a", u"\tb", u"\rc", u"'tis", u"'quoted'", u"' a", u"'"}}},
        // coméis and comíais in UTF-8, and one Latin-1 é: the file stays UTF-8.
        {"Utf8WithAStrayLatin1Byte", "com\xC3\xA9is,com\xC3\xAD" "ais,x\xE9y\n", CsvEncoding::Utf8, ',',
         {{u"coméis", u"comíais", u"x\uFFFDy"}}},
        {"Utf8WithAStrayByteInEachOfTwoCells", "a\xC3\xB1" "adir,\xE3\x81\x82\xE3\x81\x84,\x85\n\xF1,\xC3\xB1\n",
         CsvEncoding::Utf8, ',', {{u"añadir", u"あい", u"\uFFFD"}, {u"\uFFFD", u"ñ"}}},
        // ﾃｽ is C3 BD in CP932, valid UTF-8 by chance; the accents are not.
        {"Cp932WithAPairThatLooksLikeUtf8", "\xC3\xBD,habl\x85\x89,a\x85\x87" "adir\n", CsvEncoding::Cp932, ',',
         {{u"ﾃｽ", u"habló", u"añadir"}}},
        {"EmptyCellsAndTrailingSeparator", ",a,,\n,\n", CsvEncoding::Utf8, ',', {{u"", u"a", u"", u""}, {u"", u""}}},
        {"QuotedEmptyOnlyCell", "\"\"\r\n\"\"", CsvEncoding::Utf8, ',', {{u""}, {u""}}},
        {"QuotesInsideUnquotedCellAndAfterClosingQuote", "ab\"c,\"x\"y z\n", CsvEncoding::Utf8, ',',
         {{u"ab\"c", u"xy z"}}},
        {"BlanksKept", "  a  , b\n", CsvEncoding::Utf8, ',', {{u"  a  ", u" b"}}},
        {"Empty", "", CsvEncoding::Utf8, ',', {}},
        {"OnlyBom", "\xEF\xBB\xBF", CsvEncoding::Utf8WithBom, ',', {}},
        {"OnlyBlankLines", "\r\n\n\r", CsvEncoding::Utf8, ',', {}},
    };
}

class CsvRead : public testing::TestWithParam<ReadCase> {};

TEST_P(CsvRead, GivesTheRowsWithTheirNumbers)
{
    const ReadCase& c = GetParam();
    CsvReader reader(c.bytes);
    // Encoding and separator are asked for before any row is read, so the reader has to settle
    // both without a call to next or readAll.
    EXPECT_EQ(reader.encoding(), c.encoding);
    EXPECT_EQ(reader.separator(), c.separator);
    const std::vector<CsvRow> rows = reader.readAll();
    EXPECT_FALSE(reader.error());
    // Fatal on a mismatch, because the loop indexes the expected rows with the positions of the
    // rows read.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].cells, c.rows[i]) << "row " << i;
        const std::int64_t number = c.numbers.empty() ? static_cast<std::int64_t>(i) + 1 : c.numbers[i];
        EXPECT_EQ(rows[i].number, number) << "row " << i;
        EXPECT_EQ(rows[i].line, c.lines.empty() ? number : c.lines[i]) << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, CsvRead, testing::ValuesIn(readCases()), support::caseName);

struct ErrorCase {
    const char* name;
    std::string bytes;
    std::size_t rowsBefore;
    std::int64_t row;
    std::int64_t line;
};

class CsvReadError : public testing::TestWithParam<ErrorCase> {};

TEST_P(CsvReadError, StopsAtTheUnterminatedQuoteWithItsRowAndLine)
{
    const ErrorCase& c = GetParam();
    CsvReader reader(c.bytes);
    const std::vector<CsvRow> rows = reader.readAll();
    // Records completed before the failure are still returned; the one holding the open quote is
    // not.
    EXPECT_EQ(rows.size(), c.rowsBefore);
    // Must be fatal, as the next lines dereference the error.
    ASSERT_TRUE(reader.error());
    EXPECT_EQ(reader.error()->kind, exchange::CsvError::Kind::UnterminatedQuote);
    EXPECT_EQ(reader.error()->row, c.row);
    EXPECT_EQ(reader.error()->line, c.line);
    // Once stopped it stays stopped.
    CsvRow row;
    EXPECT_FALSE(reader.next(row));
}

// In the last case the two quotes at the end are one doubled quote inside the cell, so nothing is
// left to close it.
INSTANTIATE_TEST_SUITE_P(
    Inputs, CsvReadError,
    testing::Values(ErrorCase{"AtTheStart", "\"abc", 0, 1, 1}, ErrorCase{"OnlyAQuote", "\"", 0, 1, 1},
                    ErrorCase{"OnTheSecondLine", "a\nb,\"x\ny\n", 1, 2, 2},
                    ErrorCase{"AfterABlankLine", "a\n\n\"x\n", 1, 3, 3},
                    ErrorCase{"AfterACellWithLineBreaks", "a,\"b\nc\",d\ne,f,\"g", 1, 2, 3},
                    ErrorCase{"InALaterCellOfAMultiLineRecord", "\"a\nb\",\"c\n", 0, 1, 2},
                    ErrorCase{"AfterADoubledQuoteAtTheEnd", "\"ab\"\"", 0, 1, 1}), support::caseName);

// Which cells hold bytes that did not decode, whatever the encoding; a
// U+FFFD written in the file is a character like any other.
TEST(CsvReadUndecodable, MarksTheCellsWhoseBytesDidNotDecode)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::vector<bool>> undecodable;
    };
    // The third cell of the first input is EF BF BD, U+FFFD properly encoded, and expects false.
    // Looking for that character in the decoded text would mark it wrongly; the flag has to come
    // from decoding.
    const Case cases[] = {
        {"Utf8StrayByte", "\xC3\xB1,x\xE9y,\xEF\xBF\xBD\n\xC3\xB1\n", {{false, true, false}, {false}}},
        {"Utf8AfterBom", "\xEF\xBB\xBF" "a,\xFF\n", {{false, true}}},
        {"Cp932InvalidByte", "\x85\x87,\xFF,a\n", {{false, true, false}}},
        {"Utf16HalfAPair", std::string("\xFF\xFE" "a\0,\0\x00\xD8", 8), {{false, true}}},
        {"ValidUtf8", "a,\xC3\xB1\n", {{false, false}}},
    };
    for (const Case& c : cases) {
        CsvReader reader(c.bytes);
        std::vector<std::vector<bool>> seen;
        for (const CsvRow& row : reader.readAll())
            seen.push_back(row.undecodable);
        EXPECT_EQ(seen, c.undecodable) << c.name;
    }
}

TEST(CsvReadWide, KeepsTheFirstCellsOfAVeryWideRecordAndCountsThemAll)
{
    const std::size_t count = 3 * CsvReader::MaxCellsKept;
    // The short second record shows that reading resumes after the cells that were dropped, and
    // that a reused row keeps nothing of the wide one.
    const std::string bytes = joined("x", ',', static_cast<int>(count)) + "\na,b\n";
    CsvReader reader(bytes);
    CsvRow row;
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.columns, count);
    EXPECT_EQ(row.cells.size(), CsvReader::MaxCellsKept);
    // The flags are cut at the same limit as the cells, so one index serves both.
    EXPECT_EQ(row.undecodable.size(), CsvReader::MaxCellsKept);
    EXPECT_EQ(row.cells.back(), u"x");
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(row.columns, 2u);
    EXPECT_EQ(row.cells, (std::vector<std::u16string>{u"a", u"b"}));
}

TEST(CsvReadLarge, ReadsManyRowsInOnePassReusingTheRow)
{
    std::string bytes = "\xEF\xBB\xBF";
    const int count = 100000;
    // The comma inside the quotes makes each record depend on quoting: were it taken as a
    // separator, there would be three cells instead of two.
    for (int i = 0; i < count; ++i)
        bytes += std::to_string(i) + ",\"añadir, " + std::to_string(i) + "\"\r\n";
    CsvReader reader(bytes);
    CsvRow row;
    int n = 0;
    while (reader.next(row)) {
        // Fatal checks end the test at the first bad row instead of reporting up to 100000 of
        // them.
        ASSERT_EQ(row.cells.size(), 2u);
        ASSERT_EQ(row.cells[0], exchange::fromUtf8(std::to_string(n)));
        ASSERT_EQ(row.number, n + 1);
        ++n;
    }
    // The loop also ends when next stops on an error, so the error and the total are both checked
    // to prove that the input was read to its end.
    EXPECT_FALSE(reader.error());
    EXPECT_EQ(n, count);
}

} // namespace
