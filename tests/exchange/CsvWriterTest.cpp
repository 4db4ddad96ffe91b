// The CSV writer: each cell's bytes (quoting and the formula-safe form), and
// the whole file for a table: byte-order mark, heading, CRLF rows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/CsvWriter.h"
#include "verbdata/VerbRecord.h"
#include "support/CaseName.h"

namespace {

using verbdata::VerbRecord;

// Checks CSV output at two levels: single cells and rows, then whole tables. The cell and row
// tests drive a CsvWriter directly, calling cell for each value and endRow to close the row, then
// compare bytes(); the table tests pass record lists to csvText. Expected text is spelled out as
// literal bytes that begin with this mark, the UTF-8 form of U+FEFF.
const std::string Bom = "\xEF\xBB\xBF";

struct CellCase {
    const char* name;
    std::u16string text;
    std::string written;
};

class CsvCell : public testing::TestWithParam<CellCase> {};

TEST_P(CsvCell, IsWrittenInItsSafeQuotedForm)
{
    // Between two other cells, so the separators show too.
    exchange::CsvWriter writer;
    writer.cell(u"x");
    writer.cell(GetParam().text);
    writer.cell(u"y");
    writer.endRow();
    EXPECT_EQ(writer.bytes(), Bom + "x," + GetParam().written + ",y\r\n");
}

// The apostrophe goes on before quoting is decided, so =A1,B1 becomes '=A1,B1 and the comma then
// puts quotes around the whole. A leading tab gets both for the same reason. The UTF-8 literal is
// split after \xB1 because a following "a" would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cells, CsvCell,
    testing::Values(CellCase{"Plain", u"hablar", "hablar"}, CellCase{"Empty", u"", ""},
                    CellCase{"AccentsAndKanjiAsUtf8", u"añadió 話す", "a\xC3\xB1" "adi\xC3\xB3 \xE8\xA9\xB1\xE3\x81\x99"},
                    CellCase{"Comma", u"a,b", "\"a,b\""}, CellCase{"Quote", u"say \"hi\"", "\"say \"\"hi\"\"\""},
                    CellCase{"LineFeed", u"a\nb", "\"a\nb\""}, CellCase{"CarriageReturn", u"a\r\nb", "\"a\r\nb\""},
                    CellCase{"TabInside", u"a\tb", "\"a\tb\""}, CellCase{"Equals", u"=SUM(A1)", "'=SUM(A1)"},
                    CellCase{"Plus", u"+1", "'+1"}, CellCase{"Minus", u"-x", "'-x"}, CellCase{"At", u"@a", "'@a"},
                    CellCase{"LeadingTab", u"\tx", "\"'\tx\""}, CellCase{"LeadingCarriageReturn", u"\rx", "\"'\rx\""},
                    CellCase{"LeadingApostrophe", u"'tis", "''tis"}, CellCase{"FormulaWithComma", u"=A1,B1", "\"'=A1,B1\""},
                    CellCase{"SignsLaterAreLeftAlone", u"a=b+c-d@e'", "a=b+c-d@e'"},
                    CellCase{"LeadingBlankBeforeEquals", u" =1", " =1"}), support::caseName);

TEST(CsvRowShape, AnEmptyOnlyCellIsQuotedSoTheLineIsNotBlank)
{
    // A lone empty cell gives "" before the CRLF, while two empty cells give a bare comma, which
    // already keeps the line from being blank.
    exchange::CsvWriter writer;
    writer.cell(u"");
    writer.endRow();
    writer.cell(u"");
    writer.cell(u"");
    writer.endRow();
    EXPECT_EQ(writer.bytes(), Bom + "\"\"\r\n,\r\n");
}

TEST(CsvTable, HeadingOfTheFieldNamesThenOneRowPerRecordWithoutFilling)
{
    // The names as the card says them, written out here independently.
    const char* tenses[8] = {"直説法現在", "直説法不完了過去", "直説法未来", "接続法現在",
                             "接続法過去 ra 形", "直説法過去未来", "直説法過去", "命令法"};
    // Five leading names and 8 tenses times 6 persons make 53 columns.
    std::string heading = "不定法,過去分詞,現在分詞,追加項目 1,追加項目 2";
    for (const char* tense : tenses)
        for (int k = 1; k <= 6; ++k)
            heading += std::string(",") + tense + " " + std::to_string(k);

    VerbRecord hablar;
    hablar.setInfinitive(u"hablar");
    hablar.setExtra1(u"話す");
    hablar.setForms(0, u"hablo");
    hablar.setForms(47, u"hablen");
    VerbRecord never; // 20 U+0000 in every field: written as empty cells

    const std::vector<VerbRecord> records{hablar, never};
    const std::string csv = exchange::csvText(records);

    // Forms 0 and 47 are 47 separators apart: 46 commas here and the one before hablen. The empty
    // record's 53 cells need 52 commas.
    std::string first = "hablar,,,話す,,hablo" + std::string(46, ',') + ",hablen";
    std::string second(52, ',');
    EXPECT_EQ(csv, Bom + heading + "\r\n" + first + "\r\n" + second + "\r\n");
}

TEST(CsvTable, NoRecordsGiveTheHeadingAlone)
{
    const std::string csv = exchange::csvText({});
    EXPECT_EQ(csv.substr(0, 3), Bom);
    // The first CRLF being the last two bytes proves there is one line.
    EXPECT_EQ(csv.find("\r\n"), csv.size() - 2);
}

} // namespace
