// The import plan: which rows become records, every cell that cannot be
// kept whole with its row and field, the heading, and the record limit.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/CsvWriter.h"
#include "exchange/ImportPlan.h"
#include "exchange/Utf8.h"
#include "verbdata/RecordArithmetic.h"
#include "support/CaseName.h"

namespace {

using exchange::ImportPlan;
using Outcome = exchange::ImportPlan::Outcome;
using Choice = exchange::ImportChoice;
using exchange::ImportProblem;
using verbdata::VerbRecord;

// One CSV line of 53 cells, the given ones set (plain texts, no quoting).
std::string line(const std::map<int, std::u16string>& cells, int count = 53)
{
    // Keys of the map at or past count are silently dropped, so a cell for column 54 shows up only
    // when count is at least 54. Since nothing is quoted, a text with a comma or line break would
    // change the shape of the row.
    std::string out;
    for (int i = 0; i < count; ++i) {
        // The comma goes before each cell but the first, so 53 cells give 52 commas and no empty
        // cell is added at the end.
        if (i)
            out.push_back(',');
        auto it = cells.find(i);
        if (it != cells.end())
            out += exchange::toUtf8(it->second);
    }
    return out + "\r\n";
}

std::string heading()
{
    // The order of the tenses fixes the field numbers the tests use. After the 5 fixed names,
    // tense t (from 0) and k give field 5 + 6t + k - 1: field 7 is 直説法現在 3, field 20 is 直説法未来 4,
    // and the last, field 52, is 命令法 6. That makes 5 + 8 × 6 = 53 names.
    const char* tenses[8] = {"直説法現在", "直説法不完了過去", "直説法未来", "接続法現在",
                             "接続法過去 ra 形", "直説法過去未来", "直説法過去", "命令法"};
    std::string out = "不定法,過去分詞,現在分詞,追加項目 1,追加項目 2";
    for (const char* tense : tenses)
        for (int k = 1; k <= 6; ++k)
            out += std::string(",") + tense + " " + std::to_string(k);
    return out + "\r\n";
}

// Gives the kept problems as the sentences a user reads, in the plan's order, so one comparison
// checks row, name, field, figures and order together.
std::vector<std::string> texts(const ImportPlan& plan)
{
    std::vector<std::string> out;
    for (const auto& p : plan.problems())
        out.push_back(exchange::problemText(p));
    return out;
}

// An empty problems list means that the text must be kept whole; the test takes its branch from
// that and not from a separate flag.
struct CellCase {
    const char* name;
    std::u16string text;
    std::vector<std::string> problems; // for field 7, "直説法現在 3", of row 1
};

class ImportCell : public testing::TestWithParam<CellCase> {};

TEST_P(ImportCell, FitsWholeOrIsReportedWithItsFigures)
{
    const CellCase& c = GetParam();
    // Field 0 is plain ASCII and fits, so whatever the plan reports comes from field 7. The 0 is
    // the number of records already in the table, which keeps the record limit out of play.
    const ImportPlan plan = ImportPlan::make(line({{0, u"verbo"}, {7, c.text}}), 0);
    EXPECT_EQ(texts(plan), c.problems);
    if (c.problems.empty()) {
        EXPECT_EQ(plan.outcome(), Outcome::Ready);
        ASSERT_EQ(plan.records().size(), 1u);
        // The expected text loses its filling before it is padded, because a cell of 20 letters
        // and 5 blanks is 25 long and still has to count as 20.
        EXPECT_EQ(plan.records()[0].field(7), verbdata::fixedWidth(verbdata::withoutFilling(c.text)));
    } else {
        // The outcome is the same when the only row is faulty: there is no separate outcome for a
        // file in which no row fits.
        EXPECT_EQ(plan.outcome(), Outcome::SomeRowsDoNotFit);
        EXPECT_TRUE(plan.records().empty());
        EXPECT_EQ(plan.rowsThatDoNotFit(), 1);
    }
}

const std::string Cell = "1 行目 (verbo) 「直説法現在 3」: ";

// Two limits apply: 20 characters and 20 bytes in the file's encoding. 21 ASCII letters break both
// but give only the character message. The byte message appears when the characters are within
// bounds, as in "señoritas pequeñitas": 20 characters, of which two ñ take two bytes each, so 22
// bytes. A missing code is reported besides a length problem, after it, and each such character is
// named once.
INSTANTIATE_TEST_SUITE_P(
    Cells, ImportCell,
    testing::Values(
        CellCase{"EuroHasAShiftJis2004Code", u"5€", {}}, CellCase{"TwentyAscii", u"abcdefghijklmnopqrst", {}}, CellCase{"TenKanjiAreTwentyBytes", u"一二三四五六七八九十", {}},
        CellCase{"TenAccentedLettersAreTwentyBytes", u"áéíóúÁÉÍÓÚ", {}},
        CellCase{"TwentyHalfWidthKana", u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ", {}},
        CellCase{"TrailingBlanksAreFilling", u"abcdefghijklmnopqrst     ", {}},
        CellCase{"InvertedMarksAndQuestionMark", u"¿Qué? ¡Sí!", {}},
        // Ten Shift_JIS-2004 codes that each stand for the pair ˩˥.
        CellCase{"PairCodesCountAsOneCodeEach", u"˩˥˩˥˩˥˩˥˩˥˩˥˩˥˩˥˩˥˩˥", {}},
        CellCase{"TwentyOneAscii", u"abcdefghijklmnopqrstu", {Cell + "長すぎます (21 文字／20 文字)"}},
        CellCase{"TwentyOneHalfWidthKana", u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅ", {Cell + "長すぎます (21 文字／20 文字)"}},
        CellCase{"ElevenKanji", u"一二三四五六七八九十百", {Cell + "長すぎます (22 バイト／20 バイト)"}},
        CellCase{"AccentsPassTwentyBytes", u"señoritas pequeñitas", {Cell + "長すぎます (22 バイト／20 バイト)"}},
        CellCase{"Won", u"5₩", {Cell + "ファイルに書けない文字があります (「₩」)"}},
        CellCase{"OutsideTheBasicPlane", u"a😀b", {Cell + "ファイルに書けない文字があります (「😀」)"}},
        CellCase{"EachCharacterOnceInOrder", u"ก™ก™", {Cell + "ファイルに書けない文字があります (「ก」「™」)"}},
        CellCase{"ByteThatDidNotDecode", u"a\uFFFD", {Cell + "ファイルに書けない文字があります (「\xEF\xBF\xBD」)"}},
        CellCase{"TooLongAndWithoutCode", u"™™™™™™™™™™™™™™™™™™™™™",
                 {Cell + "長すぎます (21 文字／20 文字)", Cell + "ファイルに書けない文字があります (「™」)"}}), support::caseName);

// Field 7 of row 1 as the file has it, after field 0 that sets the encoding.
struct RawCellCase {
    // Unlike CellCase this holds bytes, because NULs, stray bytes and quoting have to reach the
    // reader exactly as written.
    const char* name;
    std::string first;
    std::string cell;
    std::vector<std::string> problems;
    std::u16string kept = {}; // field 7 when there is no problem
};

class ImportRawCell : public testing::TestWithParam<RawCellCase> {};

TEST_P(ImportRawCell, ControlCharactersAndUndecodableBytesAreProblems)
{
    const RawCellCase& c = GetParam();
    // 7 commas before the cell and 45 after it make 52, so the row has 53 columns and the cell
    // lands in field 7. The cell must bring its own quotes if it contains a separator or line
    // break.
    const std::string csv = c.first + std::string(7, ',') + c.cell + std::string(45, ',') + "\r\n";
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(texts(plan), c.problems);
    if (c.problems.empty()) {
        // The size is asserted, not just expected, since the next line would index an empty list
        // if the row had been refused.
        ASSERT_EQ(plan.records().size(), 1u);
        EXPECT_EQ(plan.records()[0].field(7), verbdata::fixedWidth(c.kept));
    } else {
        EXPECT_TRUE(plan.records().empty());
        EXPECT_EQ(plan.rowsThatDoNotFit(), 1);
    }
}

using namespace std::string_literals;
// The literal is split after \xB1 because a hex escape takes every hex digit that follows; the
// "ad" of "adir" would otherwise become part of the escape.
const std::string RawCell = "1 行目 (a\xC3\xB1" "adir) 「直説法現在 3」: ";
const std::string Enye = "a\xC3\xB1" "adir";   // añadir in UTF-8
// 85 cannot start a character in UTF-8, so these bytes rule that encoding out for the whole file.
const std::string Enye932 = "a\x85\x87" "adir"; // and in CP932

// The s suffix keeps the NULs: a plain literal turned into std::string would end at the first one.
// NULs at the end count as filling like blanks, but one inside the text is a control character.
// Undecodable bytes get their own message, which comes before the one for characters without a
// code, and are not listed there again as U+FFFD. A U+FFFD that the file really contains as EF BF
// BD is an ordinary character without a code.
INSTANTIATE_TEST_SUITE_P(
    Cells, ImportRawCell,
    testing::Values(
        RawCellCase{"NulInside", Enye, "a\0b"s, {RawCell + "制御文字があります (U+0000)"}},
        RawCellCase{"NulInAQuotedCell", Enye, "\"\0a\""s, {RawCell + "制御文字があります (U+0000)"}},
        RawCellCase{"EachControlOnce", Enye, "\x1B[1m\x07\x1B", {RawCell + "制御文字があります (U+001B、U+0007)"}},
        RawCellCase{"Delete", Enye, "a\x7F", {RawCell + "制御文字があります (U+007F)"}},
        RawCellCase{"TrailingNulsAreFilling", Enye, "ido\0\0 "s, {}, u"ido"},
        RawCellCase{"LineBreaksOfAQuotedCellAreText", Enye, "\"a\r\nb\nc\"", {}, u"a\r\nb\nc"},
        RawCellCase{"TabIsText", Enye, "\"a\tb\"", {}, u"a\tb"},
        RawCellCase{"StrayByteInUtf8", Enye, "x\xE9y", {RawCell + "文字として読めないバイトがあります"}},
        RawCellCase{"StrayByteBesideACharacterWithoutCode", Enye, "\xE9\xE2\x82\xA9",
                    {RawCell + "文字として読めないバイトがあります", RawCell + "ファイルに書けない文字があります (「₩」)"}},
        RawCellCase{"InvalidByteInCp932", Enye932, "\x85\x87\xFF", {RawCell + "文字として読めないバイトがあります"}},
        RawCellCase{"Utf8ReplacementCharacterIsACharacter", Enye, "\xEF\xBF\xBD",
                    {RawCell + "ファイルに書けない文字があります (「\xEF\xBF\xBD」)"}}),
    support::caseName);

TEST(ImportRows, HeadingIsRecognisedAndCountedInTheRowNumbers)
{
    const std::string csv = "\xEF\xBB\xBF" + heading() + line({{0, u"hablar"}}) + line({{0, u"一二三四五六七八九十百"}})
        + line({{0, u"comer"}});
    // The byte order mark must not become part of the first name, or the heading would not match
    // and would be taken as a record.
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_TRUE(plan.hasHeading());
    // The heading is left out of this count but still takes row number 1, so the three data rows
    // are rows 2 to 4 and the faulty one is reported as row 3.
    EXPECT_EQ(plan.dataRows(), 3);
    EXPECT_EQ(texts(plan), std::vector<std::string>{"3 行目 (一二三四五六七八九十百) 「不定法」: 長すぎます (22 バイト／20 バイト)"});
    ASSERT_EQ(plan.records().size(), 2u);
    EXPECT_EQ(plan.records()[0].field(0), verbdata::fixedWidth(u"hablar"));
    EXPECT_EQ(plan.records()[1].field(0), verbdata::fixedWidth(u"comer"));
    // recordRows runs parallel to records and gives the row each came from; row 3 is missing
    // because it was left out.
    EXPECT_EQ(plan.recordRows(), (std::vector<std::int64_t>{2, 4}));
}

TEST(ImportRows, WithoutHeadingEveryRowIsData)
{
    // A first row that differs from the heading in one name is a record.
    std::string almost = heading();
    // One different name is enough to make the whole row data. That row then has to fit as a
    // record, which it does: the longest names, such as 直説法不完了過去 1, take 8 × 2 + 2 = 18 bytes of
    // the 20 allowed.
    almost.replace(almost.find("命令法 6"), std::string("命令法 6").size(), "命令法 7");
    const ImportPlan plan = ImportPlan::make(almost + line({{0, u"vivir"}}), 0);
    EXPECT_FALSE(plan.hasHeading());
    EXPECT_EQ(plan.outcome(), Outcome::Ready);
    ASSERT_EQ(plan.records().size(), 2u);
    EXPECT_EQ(plan.records()[0].field(0), verbdata::fixedWidth(u"不定法"));
}

TEST(ImportRows, HeadingNamesMayHaveBlanksAround)
{
    // The substr drops the first name with its comma, counted in bytes, so that only the spaced
    // version of it remains.
    std::string spaced = " 不定法 ," + heading().substr(std::string("不定法,").size());
    const ImportPlan plan = ImportPlan::make(spaced + line({{0, u"vivir"}}), 0);
    EXPECT_TRUE(plan.hasHeading());
    EXPECT_EQ(plan.records().size(), 1u);
}

TEST(ImportRows, WrongColumnCountsAreProblemsOfTheirRowAndTheRestIsKept)
{
    const std::string csv = line({{0, u"a"}}) + line({{0, u"b"}}, 52) + line({{0, u"c"}}, 54) + line({{0, u"d"}});
    const ImportPlan plan = ImportPlan::make(csv, 0);
    // A row with the wrong number of columns is one problem of the row, not of a field, so the
    // text has no field name before the colon. It says which columns are missing or left over,
    // counting from 1.
    EXPECT_EQ(texts(plan), (std::vector<std::string>{"2 行目 (b): 列の数が違います (52 列／53 列)。「命令法 6」の列がありません",
                                                      "3 行目 (c): 列の数が違います (54 列／53 列)。54 列目は入る項目がありません"}));
    EXPECT_EQ(plan.outcome(), Outcome::SomeRowsDoNotFit);
    EXPECT_TRUE(plan.recordsToAppend(Choice::AllRows).empty()) << "never the whole file when a row does not fit";
    // The faulty rows stand between the good ones, so this shows that reading goes on after them
    // and that the order is kept: index 1 is the fourth row.
    ASSERT_EQ(plan.recordsToAppend(Choice::RowsThatFit).size(), 2u);
    EXPECT_EQ(plan.recordsToAppend(Choice::RowsThatFit)[1].field(0), verbdata::fixedWidth(u"d"));
    EXPECT_EQ(plan.summaryText(), "4 行のうち 2 行に、そのままでは入らない項目があります。入る 2 行だけを読み込むことができます");
}

TEST(ImportRows, RowNumbersAreRecordsNotLines)
{
    // A cell with a line break and a blank line before the faulty row.
    const std::string csv = "\"a\nb\"" + line({}) + "\r\n" + line({{3, u"₩"}});
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(texts(plan), std::vector<std::string>{"3 行目 (不定法が空) 「追加項目 1」: ファイルに書けない文字があります (「₩」)"});
}

TEST(ImportRows, FieldsKeepLeadingBlanksAndLoseTheFilling)
{
    // The length 5 is given explicitly so that the two NULs after "ido" are in the string; without
    // it the string would end before them.
    const ImportPlan plan = ImportPlan::make(line({{0, u"  ir  "}, {1, std::u16string(u"ido\0\0", 5)}}), 0);
    ASSERT_EQ(plan.records().size(), 1u);
    // The leading blanks are part of the text, while those after it are only padding: 2 blanks,
    // "ir" and 16 more make the width of 20.
    EXPECT_EQ(plan.records()[0].field(0), u"  ir                ");
    EXPECT_EQ(plan.records()[0].field(1), u"ido                 ");
    EXPECT_EQ(plan.records()[0].field(52), std::u16string(20, u' '));
}

// A small table of the rows a spreadsheet gives: clean ones, a cell too
// long, a character without a code, a row short of a column and one with
// two too many, and a faulty row without its 不定法.
std::string mixedCsv()
{
    // The texts and row numbers below depend on the order and the count of these rows: 7 in all,
    // of which the first and the last fit and rows 2 to 6 have exactly one problem each.
    std::string csv = line({{0, u"hablar"}, {7, u"hablo"}});
    csv += line({{0, u"comer"}, {6, u"comes"}, {7, u"abcdefghijklmnopqrstu"}});
    csv += line({{0, u"vivir"}, {9, u"5₩"}, {10, u"viven"}});
    csv += line({{0, u"ir"}, {51, u"id"}}, 52);
    csv += line({{0, u"ser"}, {52, u"sean"}, {53, u"extra"}}, 55);
    csv += line({{3, u"₩"}, {4, u"nota"}});
    csv += line({{0, u"estar"}});
    return csv;
}

// A record of the given fields, the rest empty.
VerbRecord recordOf(const std::map<int, std::u16string>& fields)
{
    // Every field is set, the absent ones with an empty text, so the comparison does not depend on
    // what a new VerbRecord contains.
    VerbRecord record;
    for (int i = 0; i < VerbRecord::FieldCount; ++i) {
        auto it = fields.find(i);
        record.setField(i, it == fields.end() ? std::u16string_view() : std::u16string_view(it->second));
    }
    return record;
}

// These go by row. Since each faulty row has one problem, the rows left out and the cells emptied
// both count 5 for this table; a test that needs the two counts to differ needs another table.
const std::vector<std::string> MixedProblems = {
    "2 行目 (comer) 「直説法現在 3」: 長すぎます (21 文字／20 文字)",
    "3 行目 (vivir) 「直説法現在 5」: ファイルに書けない文字があります (「₩」)",
    "4 行目 (ir): 列の数が違います (52 列／53 列)。「命令法 6」の列がありません",
    "5 行目 (ser): 列の数が違います (55 列／53 列)。54 列目から 55 列目までは入る項目がありません",
    "6 行目 (不定法が空) 「追加項目 1」: ファイルに書けない文字があります (「₩」)",
};

// offered says whether the dialog may propose the choice; records is what the choice gives if it
// is asked for anyway.
struct ChoiceCase {
    const char* name;
    Choice choice;
    bool offered;
    std::vector<VerbRecord> records;
    std::string done; // the final box, its first ten
};

class ImportChoices : public testing::TestWithParam<ChoiceCase> {};

// Each choice on the same table: what it appends, cell by cell (a cell
// that cannot be kept is empty, never cut), and what the box after it names.
TEST_P(ImportChoices, AppendAndNameWhatTheyLeave)
{
    const ChoiceCase& c = GetParam();
    // With 10 records present and 7 rows to add, the limit is far away and the choices differ only
    // by the faulty rows.
    const ImportPlan plan = ImportPlan::make(mixedCsv(), 10);
    EXPECT_EQ(plan.outcome(), Outcome::SomeRowsDoNotFit);
    EXPECT_EQ(texts(plan), MixedProblems);
    EXPECT_EQ(plan.offers(c.choice), c.offered);
    const auto appended = plan.recordsToAppend(c.choice);
    // This stops the test on a wrong count, because the loop below indexes appended by the size of
    // the expected list.
    ASSERT_EQ(appended.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i)
        for (int f = 0; f < VerbRecord::FieldCount; ++f)
            EXPECT_EQ(appended[i].field(f), c.records[i].field(f)) << "record " << i << ", field " << f;
    EXPECT_EQ(exchange::doneText(plan, c.choice, 10), c.done);
}

const VerbRecord Hablar = recordOf({{0, u"hablar"}, {7, u"hablo"}});
const VerbRecord Estar = recordOf({{0, u"estar"}});

// A choice that is not offered gives no records, and its box names nothing. RowsThatFit appends 2
// of the 7 rows and names the 5 others by row. EmptyingCells appends all 7 and names cells: row 2
// keeps 6 and loses 7, row 4 gets a blank last field, and row 5 keeps field 52 and loses only the
// columns past it.
INSTANTIATE_TEST_SUITE_P(
    Mixed, ImportChoices,
    testing::Values(
        ChoiceCase{"AllRowsIsNotOffered", Choice::AllRows, false, {}, "0 件の活用表を読み込みました。"},
        ChoiceCase{"RowsThatFit", Choice::RowsThatFit, true, {Hablar, Estar},
                   "2 件の活用表を読み込みました。\n\n入らない項目があるため読み込まなかった行 (5 行):\n"
                   "2 行目 (comer)\n3 行目 (vivir)\n4 行目 (ir)\n5 行目 (ser)\n6 行目 (不定法が空)"},
        ChoiceCase{"EmptyingCells", Choice::EmptyingCells, true,
                   {Hablar, recordOf({{0, u"comer"}, {6, u"comes"}}), recordOf({{0, u"vivir"}, {10, u"viven"}}),
                    recordOf({{0, u"ir"}, {51, u"id"}}), recordOf({{0, u"ser"}, {52, u"sean"}}),
                    recordOf({{4, u"nota"}}), Estar},
                   "7 件の活用表を読み込みました。\n\n空にした項目と読み込まなかった列 (5 件):\n" + MixedProblems[0] + "\n"
                       + MixedProblems[1] + "\n" + MixedProblems[2] + "\n" + MixedProblems[3] + "\n"
                       + MixedProblems[4]}),
    support::caseName);

TEST(ImportChoices, TheDialogSaysWhatEmptyingDoes)
{
    // The sentence on columns after the 53rd appears only if some row has too many; here the
    // 55-column row brings it in. The next file has a faulty cell but no such row, so its text
    // ends earlier.
    EXPECT_EQ(ImportPlan::make(mixedCsv(), 0).emptyingText(),
              "「入らない項目を空にして読み込む」では、一覧の項目を空にして 7 行すべてを読み込みます (ほかの項目は"
              "そのまま、切り詰めません)。53 列目より後の列は、入る項目がないため読み込みません");
    EXPECT_EQ(ImportPlan::make(line({{0, u"ver"}, {5, u"₩"}}), 0).emptyingText(),
              "「入らない項目を空にして読み込む」では、一覧の項目を空にして 1 行すべてを読み込みます (ほかの項目は"
              "そのまま、切り詰めません)");
    EXPECT_EQ(ImportPlan::make(line({{0, u"ver"}}), 0).emptyingText(), "") << "every row fits";
}

// A cell with two problems is one cell emptied; a row whose every cell
// is faulty is still imported, as a record of blanks where they were.
TEST(ImportChoices, EmptyingTakesRowsThatNothingElseTakes)
{
    // The 21 signs are both too long and without a code, so this single cell yields two problems,
    // and no row is left for RowsThatFit to take.
    const ImportPlan plan = ImportPlan::make(line({{0, u"™™™™™™™™™™™™™™™™™™™™™"}, {1, u"visto"}}), 0);
    EXPECT_EQ(texts(plan).size(), 2u);
    EXPECT_FALSE(plan.offers(Choice::RowsThatFit));
    ASSERT_TRUE(plan.offers(Choice::EmptyingCells));
    ASSERT_EQ(plan.recordsToAppend(Choice::EmptyingCells).size(), 1u);
    // The record has lost its first field, yet the messages checked next still name the row by the
    // text the file had. The names must therefore come from the cell as read, not from the emptied
    // record.
    EXPECT_EQ(plan.recordsToAppend(Choice::EmptyingCells)[0], recordOf({{1, u"visto"}}));
    EXPECT_EQ(exchange::leftTexts(plan, Choice::EmptyingCells, 10),
              (std::vector<std::string>{"1 行目 (™™™™™™™™™™™™™™™™™™™™™) 「不定法」: 長すぎます (21 文字／20 文字)",
                                        "1 行目 (™™™™™™™™™™™™™™™™™™™™™) 「不定法」: ファイルに書けない文字があります (「™」)"}));
}

// The box names the first ten, then counts the rest.
TEST(ImportChoices, TheBoxNamesTheFirstTenAndCountsTheRest)
{
    std::string csv;
    // Each row has one faulty cell, so 12 rows and 12 cells are left and one loop can check both
    // choices.
    for (int i = 1; i <= 12; ++i)
        csv += line({{0, u"v" + exchange::fromUtf8(std::to_string(i))}, {20, u"₩"}});
    const ImportPlan plan = ImportPlan::make(csv, 0);
    for (Choice choice : {Choice::RowsThatFit, Choice::EmptyingCells}) {
        const std::vector<std::string> left = exchange::leftTexts(plan, choice, 10);
        // Ten entries and one closing line make 11; 12 - 10 = 2 are left for that line to count.
        ASSERT_EQ(left.size(), 11u);
        // Only the start is compared, because RowsThatFit ends the entry after the name while
        // EmptyingCells goes on with the field and the problem.
        EXPECT_EQ(left.front().substr(0, std::string("1 行目 (v1)").size()), "1 行目 (v1)");
        EXPECT_EQ(left[9].substr(0, std::string("10 行目 (v10)").size()), "10 行目 (v10)");
        EXPECT_EQ(left.back(), "ほか 2 件");
    }
    // The fourth entry in full for each choice: a row name alone, then the cell with its reason.
    EXPECT_EQ(exchange::leftTexts(plan, Choice::RowsThatFit, 10)[3], "4 行目 (v4)");
    EXPECT_EQ(exchange::leftTexts(plan, Choice::EmptyingCells, 10)[3],
              "4 行目 (v4) 「直説法未来 4」: ファイルに書けない文字があります (「₩」)");
}

// The list saved beside the CSV holds every row or cell the box names.
TEST(ImportChoices, TheListFileHoldsEverythingLeft)
{
    const ImportPlan plan = ImportPlan::make(mixedCsv(), 0);
    std::string problems;
    for (const std::string& text : MixedProblems)
        problems += text + "\n";
    // Here the rows come first and the reasons follow as a second list, since a row name alone
    // does not say what was wrong. For EmptyingCells the entries already carry their reasons, so
    // there is one list. Neither is cut at ten.
    EXPECT_EQ(exchange::leftListText(plan, Choice::RowsThatFit, "/home/ana/in.csv"),
              "CSV から読み込む: /home/ana/in.csv\n文字コード: UTF-8、区切り文字: コンマ\n2 件の活用表を読み込みました。\n\n"
              "入らない項目があるため読み込まなかった行 (5 行)\n2 行目 (comer)\n3 行目 (vivir)\n4 行目 (ir)\n"
              "5 行目 (ser)\n6 行目 (不定法が空)\n\nその理由 (5 件)\n" + problems);
    EXPECT_EQ(exchange::leftListText(plan, Choice::EmptyingCells, "/home/ana/in.csv"),
              "CSV から読み込む: /home/ana/in.csv\n文字コード: UTF-8、区切り文字: コンマ\n7 件の活用表を読み込みました。\n\n"
              "空にした項目と読み込まなかった列 (5 件)\n" + problems);
}

// A file that fits whole comes back record for record whatever was chosen,
// and nothing is said to be left.
TEST(ImportChoices, ACleanFileComesBackUnchanged)
{
    // The quotes, the comma and the tab are there because each could break a cell in the file; the
    // record only comes back if csvText and the reader agree on the quoting.
    std::vector<VerbRecord> table = {
        recordOf({{0, u"añadir"}, {1, u"añadido"}, {3, u"足す"}, {5, u"añado"}}),
        recordOf({{0, u"desenvolverse12345678"}, {2, u"\"con\" comillas"}, {3, u"a,b\tc"}, {4, u"漢字かな交じり文字列"}}),
        recordOf({{0, u"ver"}, {52, u"ved"}}),
    };
    const ImportPlan plan = ImportPlan::make(exchange::csvText(table), 0);
    ASSERT_EQ(plan.outcome(), Outcome::Ready);
    EXPECT_TRUE(plan.offers(Choice::AllRows));
    // The two choices that deal with faulty rows are not offered when there are none, but asking
    // for them still has to give the whole table, as the loop checks.
    EXPECT_FALSE(plan.offers(Choice::RowsThatFit));
    EXPECT_FALSE(plan.offers(Choice::EmptyingCells));
    for (Choice choice : {Choice::AllRows, Choice::RowsThatFit, Choice::EmptyingCells}) {
        const auto appended = plan.recordsToAppend(choice);
        EXPECT_EQ(std::vector<VerbRecord>(appended.begin(), appended.end()), table);
        EXPECT_EQ(exchange::doneText(plan, choice, 10), "3 件の活用表を読み込みました。");
        EXPECT_TRUE(exchange::leftTexts(plan, choice, 10).empty());
    }
    // With nothing to empty there is no separate emptied set, although recordsToAppend has just
    // returned all 3 records for EmptyingCells.
    EXPECT_TRUE(plan.everyRowEmptied().empty());
}

struct NameCase {
    const char* name;
    std::string cell; // field 0 as the file has it
    std::string named;
};

class ImportRowNames : public testing::TestWithParam<NameCase> {};

// A row is named by its 不定法 on one line, however the cell holds it.
TEST_P(ImportRowNames, NameTheRowByItsInfinitive)
{
    const NameCase& c = GetParam();
    // Field 1 holds a character without a code, so that the row is named.
    const ImportPlan plan = ImportPlan::make("a\xC3\xB1" ",x\r\n" + c.cell + ",\xE2\x82\xA9" + std::string(51, ',') + "\r\n", 0);
    // The first row sets the encoding to UTF-8 and, with 2 columns instead of 53, is itself left
    // out. That is why two rows are expected below and why the row under test is number 2.
    ASSERT_FALSE(plan.problems().empty());
    // The last problem is used because field 0 may have problems of its own, for example a control
    // character; the ₩ in field 1 comes after them in any case.
    const ImportProblem& last = plan.problems().back();
    EXPECT_EQ(exchange::rowName(last.row, last.infinitive), "2 行目 (" + c.named + ")");
    ASSERT_EQ(plan.rowsLeftOut().size(), 2u);
    EXPECT_EQ(exchange::rowName(plan.rowsLeftOut()[1].row, plan.rowsLeftOut()[1].infinitive), "2 行目 (" + c.named + ")");
}

using namespace std::string_literals;

// Each line break or tab becomes one blank, so "a\r\nb" gets two. Names are cut after 30 UTF-16
// units: 40 letters become 30 and an ellipsis. In the last case 29 letters and an emoji of two
// units make 31, and a cut at 30 would halve the emoji, so it goes out whole and 29 letters
// remain.
INSTANTIATE_TEST_SUITE_P(
    Names, ImportRowNames,
    testing::Values(NameCase{"Plain", "hablar", "hablar"},
                    NameCase{"Empty", "", "不定法が空"},
                    NameCase{"Blank", "  \t ", "不定法が空"},
                    NameCase{"BlanksAround", "  ir  ", "ir"},
                    NameCase{"ControlAsReplacement", "ir\x01", "ir\xEF\xBF\xBD"},
                    NameCase{"LineBreaksAsBlanks", "\"a\r\nb\tc\x07\"", "a  b c\xEF\xBF\xBD"},
                    NameCase{"LongIsShownByItsStart", std::string(40, 'a'), std::string(30, 'a') + "\xE2\x80\xA6"},
                    NameCase{"NoPairIsSplit", std::string(29, 'a') + "\xF0\x9F\x98\x80",
                             std::string(29, 'a') + "\xE2\x80\xA6"}),
    support::caseName);

// current is the size of the table before the import, appended what RowsThatFit gives and emptying
// what EmptyingCells gives. The default of 0 stands for a table without room for every row.
struct LimitCase {
    const char* name;
    std::int64_t current;
    int rows;
    int badRows;
    Outcome outcome;
    std::size_t appended;
    std::size_t emptying = 0; // every row, when the table has room for them all
};

class ImportLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(ImportLimit, RefusesWhenTheTableWouldPassTheLimit)
{
    const LimitCase& c = GetParam();
    std::string csv = heading();
    for (int i = 0; i < c.rows; ++i)
        csv += line({{0, u"x"}});
    // Rows of 2 columns are faulty but can still be filled up with blanks, so they count for
    // EmptyingCells and not for RowsThatFit.
    for (int i = 0; i < c.badRows; ++i)
        csv += line({{0, u"x"}}, 2);
    const ImportPlan plan = ImportPlan::make(csv, c.current);
    EXPECT_EQ(plan.outcome(), c.outcome);
    EXPECT_EQ(plan.recordsToAppend(Choice::RowsThatFit).size(), c.appended);
    EXPECT_EQ(plan.recordsToAppend(Choice::EmptyingCells).size(), c.emptying);
    // Room alone is not enough: the first case would append 2 records this way, but without a
    // faulty row the choice is not offered.
    EXPECT_EQ(plan.offers(Choice::EmptyingCells), c.badRows > 0 && c.emptying > 0);
    // If only the full set of rows is too many, the outcome stays SomeRowsDoNotFit and the text
    // explains why emptying is not possible.
    if (c.outcome == Outcome::SomeRowsDoNotFit && c.emptying == 0) {
        EXPECT_EQ(plan.emptyingText(), "すべての行を読み込むと活用表が 32,767 件を超えるため、入らない項目を空にして"
                                       "読み込むことはできません");
    }
    if (c.outcome == Outcome::TooManyRecords) {
        EXPECT_NE(plan.summaryText().find("32,767 件を超えます"), std::string::npos) << plan.summaryText();
    }
}

// The outcome is decided by the rows that fit. At one below the limit, 1 good row exactly fills
// the table whatever the 3 bad ones do, but emptying would add 4 and gives 0. At four below, those
// 4 just fit. With 2 good rows at one below, the table would pass the limit by one, and nothing is
// appended at all.
INSTANTIATE_TEST_SUITE_P(
    Counts, ImportLimit,
    testing::Values(LimitCase{"UpToTheLimit", verbdata::MaxRecords - 2, 2, 0, Outcome::Ready, 2, 2},
                    LimitCase{"OnePast", verbdata::MaxRecords - 1, 2, 0, Outcome::TooManyRecords, 0},
                    LimitCase{"FullTable", verbdata::MaxRecords, 1, 0, Outcome::TooManyRecords, 0},
                    LimitCase{"OnlyTheRowsThatFitCount", verbdata::MaxRecords - 1, 1, 3, Outcome::SomeRowsDoNotFit, 1},
                    LimitCase{"EveryRowHasRoom", verbdata::MaxRecords - 4, 1, 3, Outcome::SomeRowsDoNotFit, 1, 4},
                    LimitCase{"TheRowsThatFitPass", verbdata::MaxRecords - 1, 2, 3, Outcome::TooManyRecords, 0},
                    LimitCase{"OnlyTheHeading", 0, 0, 0, Outcome::NothingToImport, 0}), support::caseName);

// No table holds more than verbdata::MaxRecords rows, so the reading stops
// at the first data row past them: a file of a million faulty rows costs no
// more than a full table.
struct RowLimitCase {
    const char* name;
    int rows;
    std::string after;
    Outcome outcome;
    std::string summary;
};

class ImportRowLimit : public testing::TestWithParam<RowLimitCase> {};

TEST_P(ImportRowLimit, StopsReadingAtTheFirstDataRowPastTheLimit)
{
    const RowLimitCase& c = GetParam();
    std::string csv = heading();
    // One-column rows keep a file of 40,000 rows small and give one problem each, which is what
    // bounds the problem count checked below.
    for (int i = 0; i < c.rows; ++i)
        csv += "x\n";
    csv += c.after;
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(plan.outcome(), c.outcome);
    EXPECT_EQ(plan.summaryText(), c.summary);
    // The row that passes the limit ends the reading but is not counted, so 32,768 and 40,000 rows
    // both give 32,767.
    EXPECT_EQ(plan.dataRows(), std::min<std::int64_t>(c.rows, verbdata::MaxRecords));
    EXPECT_LE(plan.problems().size(), static_cast<std::size_t>(verbdata::MaxRecords));
    EXPECT_TRUE(plan.recordsToAppend(Choice::RowsThatFit).empty());
}

const std::string PastTheLimit = "ファイルの行が 32,767 行を超えています。活用表は 32,767 件までです";

// The heading does not count towards the limit: AFullTable has 32,768 lines and passes. One more
// data row turns the outcome into TooManyRecords even though no row fits and nothing could be
// appended. In the last case the open quote would make the file Unreadable if it were reached, so
// the other outcome proves that the reading stopped before it.
INSTANTIATE_TEST_SUITE_P(
    Rows, ImportRowLimit,
    testing::Values(RowLimitCase{"AFullTable", 32767, "", Outcome::SomeRowsDoNotFit,
                                 "32,767 行すべてに、そのままでは入らない項目があります"},
                    RowLimitCase{"OnePast", 32768, "", Outcome::TooManyRecords, PastTheLimit},
                    RowLimitCase{"ManyPast", 40000, "", Outcome::TooManyRecords, PastTheLimit},
                    RowLimitCase{"WhatFollowsIsNotRead", 32768, "\"unterminated\n", Outcome::TooManyRecords, PastTheLimit}),
    support::caseName);

TEST(ImportText, TheProblemsShownAreBoundedAndTheRestCounted)
{
    std::string csv;
    for (int i = 0; i < 5; ++i)
        csv += line({{0, u"x"}}, 2);
    const ImportPlan plan = ImportPlan::make(csv, 0);
    const std::vector<std::string> all = texts(plan);
    ASSERT_EQ(all.size(), 5u);
    // A bound equal to the number of problems, or above it, adds no closing line. With 3 of 5 the
    // list has 4 entries, the last one counting the other 2.
    EXPECT_EQ(exchange::problemTexts(plan, 5), all);
    EXPECT_EQ(exchange::problemTexts(plan, 100), all);
    const std::vector<std::string> first = {all[0], all[1], all[2],
                                            "ほかに 2 件 (全 5 件のうち最初の 3 件を表示しています)"};
    EXPECT_EQ(exchange::problemTexts(plan, 3), first);
    EXPECT_EQ(exchange::problemTexts(ImportPlan::make(line({}), 0), 3), std::vector<std::string>{});
}

// A file can have millions of faulty cells: the plan keeps the first ones
// and counts them all, and a row with a problem not kept still stays out.
TEST(ImportText, TheProblemsKeptAreBoundedAndAllCounted)
{
    // The first cell fits and makes the file UTF-8; the other 52 each hold a control character, so
    // every row adds 52 problems.
    std::string faulty = "\xC3\xB1";
    for (int i = 1; i < 53; ++i)
        faulty += ",\x01";
    faulty += "\r\n";
    // The division rounds down, so one more row already passes the bound and the second extra row
    // has none of its problems kept. It must still count as a row that does not fit.
    const int rows = static_cast<int>(ImportPlan::MaxProblemsKept / 52) + 2;
    std::string csv;
    for (int i = 0; i < rows; ++i)
        csv += faulty;
    csv += line({{0, u"ver"}});
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(plan.problems().size(), ImportPlan::MaxProblemsKept);
    EXPECT_EQ(plan.problemCount(), static_cast<std::size_t>(rows) * 52);
    EXPECT_EQ(plan.rowsThatDoNotFit(), rows);
    // The good row comes after the bound was passed and is still imported, under its right number.
    EXPECT_EQ(plan.recordRows(), std::vector<std::int64_t>{rows + 1});
    const std::vector<std::string> shown = exchange::problemTexts(plan, 1);
    ASSERT_EQ(shown.size(), 2u);
    // The insert puts the comma after the third digit, which is right only for numbers of six
    // digits, such as 123456 to 123,456. If MaxProblemsKept changes so that the total has another
    // length, the position has to change too.
    EXPECT_EQ(shown[1], "ほかに " + std::to_string(rows * 52 - 1).insert(3, ",") + " 件 (全 "
                            + std::to_string(rows * 52).insert(3, ",") + " 件のうち最初の 1 件を表示しています)");
}

TEST(ImportText, SaysTheEncodingAndSeparatorTheFileWasReadWith)
{
    // The second case stays UTF-8 in spite of the stray E9 after a valid ñ. The UTF-16 bytes need
    // their length of 6, as the literal has NULs inside. These rows have the wrong number of
    // columns, which does not matter: the reading text does not depend on whether rows fit.
    const std::pair<std::string, std::string> cases[] = {
        {"a\xC3\xB1" "adir,x\n", "文字コード: UTF-8、区切り文字: コンマ"},
        {"a\xC3\xB1" "adir,\xC3\xB1\xE9\n", "文字コード: UTF-8、区切り文字: コンマ"},
        {"\xEF\xBB\xBF" "a\tb\n", "文字コード: UTF-8 (BOM 付き)、区切り文字: タブ"},
        {std::string("\xFF\xFE" "a\0,\0", 6), "文字コード: UTF-16、区切り文字: コンマ"},
        {"a\x85\x87" "adir\n", "文字コード: CP932 (Shift_JIS)、区切り文字: コンマ"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(exchange::readingText(ImportPlan::make(bytes, 0)), text) << text;
}

TEST(ImportText, ReadyLimitAndNothingFitsSentences)
{
    const ImportPlan ready = ImportPlan::make(line({{0, u"a"}}) + line({{0, u"b"}}), 10);
    EXPECT_EQ(ready.summaryText(), "2 件の活用表を最後に追加します");
    // 32,766 + 2 = 32,768 is one too many, so the text gives both figures instead of importing
    // only the first row.
    const ImportPlan over = ImportPlan::make(line({{0, u"a"}}) + line({{0, u"b"}}), 32766);
    EXPECT_EQ(over.summaryText(), "読み込むと活用表が 32,767 件を超えます (今 32,766 件、読み込む行 2 件)");
    // The two rows fail for different reasons, one by its columns and one by its length, and are
    // still summed up in the one sentence for a file where nothing fits.
    const ImportPlan none = ImportPlan::make(line({{0, u"a"}}, 2) + line({{0, u"abcdefghijklmnopqrstu"}}), 0);
    EXPECT_EQ(none.outcome(), Outcome::SomeRowsDoNotFit);
    EXPECT_EQ(none.summaryText(), "2 行すべてに、そのままでは入らない項目があります");
}

TEST(ImportUnreadable, AnUnterminatedQuoteGivesNoRecordsAndSaysWhere)
{
    const ImportPlan plan = ImportPlan::make(line({{0, u"a"}}) + "\"b\nc,d\n", 0);
    EXPECT_EQ(plan.outcome(), Outcome::Unreadable);
    // The complete first row is dropped as well: an open quote makes the whole file unusable, not
    // just the rows from there on.
    EXPECT_TRUE(plan.records().empty());
    EXPECT_TRUE(plan.recordsToAppend(Choice::RowsThatFit).empty());
    EXPECT_EQ(plan.summaryText(), "2 行目で始まる引用符 (\") が閉じていません");

    const ImportPlan later = ImportPlan::make("\"a\nb\"" + line({}) + "x,\"y\n", 0);
    EXPECT_EQ(later.summaryText(), "2 行目 (ファイルの 3 行目) で始まる引用符 (\") が閉じていません");
}

TEST(ImportEncoding, Cp932FileWithAccentedRowsImportsTheLetters)
{
    // python3: "añadir".encode("shift_jis_2004") gives a 85 87 adir; 話す in cp932 is 98 62 82 B7.
    std::string csv = "a\x85\x87" "adir,\x98" "b\x82\xB7" + std::string(51, ',') + "\r\n";
    // The 62 of 話 is written as the letter b in a literal of its own, since directly after \x98 it
    // would be read as another hex digit. With the comma in the text and the 51 added there are 53
    // columns.
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(plan.encoding(), exchange::CsvEncoding::Cp932);
    ASSERT_EQ(plan.records().size(), 1u);
    // The encoding is reported as Cp932, but 85 87 must be decoded as the Shift_JIS-2004 code for
    // ñ; the Japanese field checks that ordinary two-byte codes in the same row are read correctly
    // beside it.
    EXPECT_EQ(plan.records()[0].field(0), verbdata::fixedWidth(u"añadir"));
    EXPECT_EQ(plan.records()[0].field(1), verbdata::fixedWidth(u"話す"));
}

} // namespace
