// The import plan: which rows become records, every cell that cannot be
// kept whole with its row and field, the heading, and the record limit.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exchange/ImportPlan.h"
#include "exchange/Utf8.h"
#include "verbdata/RecordArithmetic.h"
#include "support/CaseName.h"

namespace {

using exchange::ImportPlan;
using Outcome = exchange::ImportPlan::Outcome;
using verbdata::VerbRecord;

// One CSV line of 53 cells, the given ones set (plain texts, no quoting).
std::string line(const std::map<int, std::u16string>& cells, int count = 53)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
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
    const char* tenses[8] = {"直説法現在", "直説法不完了過去", "直説法未来", "接続法現在",
                             "接続法過去 ra 形", "直説法過去未来", "直説法過去", "命令法"};
    std::string out = "不定法,過去分詞,現在分詞,追加項目 1,追加項目 2";
    for (const char* tense : tenses)
        for (int k = 1; k <= 6; ++k)
            out += std::string(",") + tense + " " + std::to_string(k);
    return out + "\r\n";
}

std::vector<std::string> texts(const ImportPlan& plan)
{
    std::vector<std::string> out;
    for (const auto& p : plan.problems())
        out.push_back(exchange::problemText(p));
    return out;
}

struct CellCase {
    const char* name;
    std::u16string text;
    std::vector<std::string> problems; // for field 7, "直説法現在 3", of row 1
};

class ImportCell : public testing::TestWithParam<CellCase> {};

TEST_P(ImportCell, FitsWholeOrIsReportedWithItsFigures)
{
    const CellCase& c = GetParam();
    const ImportPlan plan = ImportPlan::make(line({{0, u"verbo"}, {7, c.text}}), 0);
    EXPECT_EQ(texts(plan), c.problems);
    if (c.problems.empty()) {
        EXPECT_EQ(plan.outcome(), Outcome::Ready);
        ASSERT_EQ(plan.records().size(), 1u);
        EXPECT_EQ(plan.records()[0].field(7), verbdata::fixedWidth(verbdata::withoutFilling(c.text)));
    } else {
        EXPECT_EQ(plan.outcome(), Outcome::SomeRowsDoNotFit);
        EXPECT_TRUE(plan.records().empty());
        EXPECT_EQ(plan.rowsThatDoNotFit(), 1);
    }
}

const std::string Cell = "1 行目 「直説法現在 3」: ";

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
    const std::string csv = c.first + std::string(7, ',') + c.cell + std::string(45, ',') + "\r\n";
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(texts(plan), c.problems);
    if (c.problems.empty()) {
        ASSERT_EQ(plan.records().size(), 1u);
        EXPECT_EQ(plan.records()[0].field(7), verbdata::fixedWidth(c.kept));
    } else {
        EXPECT_TRUE(plan.records().empty());
        EXPECT_EQ(plan.rowsThatDoNotFit(), 1);
    }
}

using namespace std::string_literals;
const std::string Enye = "a\xC3\xB1" "adir";   // añadir in UTF-8
const std::string Enye932 = "a\x85\x87" "adir"; // and in CP932

INSTANTIATE_TEST_SUITE_P(
    Cells, ImportRawCell,
    testing::Values(
        RawCellCase{"NulInside", Enye, "a\0b"s, {Cell + "制御文字があります (U+0000)"}},
        RawCellCase{"NulInAQuotedCell", Enye, "\"\0a\""s, {Cell + "制御文字があります (U+0000)"}},
        RawCellCase{"EachControlOnce", Enye, "\x1B[1m\x07\x1B", {Cell + "制御文字があります (U+001B、U+0007)"}},
        RawCellCase{"Delete", Enye, "a\x7F", {Cell + "制御文字があります (U+007F)"}},
        RawCellCase{"TrailingNulsAreFilling", Enye, "ido\0\0 "s, {}, u"ido"},
        RawCellCase{"LineBreaksOfAQuotedCellAreText", Enye, "\"a\r\nb\nc\"", {}, u"a\r\nb\nc"},
        RawCellCase{"TabIsText", Enye, "\"a\tb\"", {}, u"a\tb"},
        RawCellCase{"StrayByteInUtf8", Enye, "x\xE9y", {Cell + "文字として読めないバイトがあります"}},
        RawCellCase{"StrayByteBesideACharacterWithoutCode", Enye, "\xE9\xE2\x82\xA9",
                    {Cell + "文字として読めないバイトがあります", Cell + "ファイルに書けない文字があります (「₩」)"}},
        RawCellCase{"InvalidByteInCp932", Enye932, "\x85\x87\xFF", {Cell + "文字として読めないバイトがあります"}},
        RawCellCase{"Utf8ReplacementCharacterIsACharacter", Enye, "\xEF\xBF\xBD",
                    {Cell + "ファイルに書けない文字があります (「\xEF\xBF\xBD」)"}}),
    support::caseName);

TEST(ImportRows, HeadingIsRecognisedAndCountedInTheRowNumbers)
{
    const std::string csv = "\xEF\xBB\xBF" + heading() + line({{0, u"hablar"}}) + line({{0, u"一二三四五六七八九十百"}})
        + line({{0, u"comer"}});
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_TRUE(plan.hasHeading());
    EXPECT_EQ(plan.dataRows(), 3);
    EXPECT_EQ(texts(plan), std::vector<std::string>{"3 行目 「不定法」: 長すぎます (22 バイト／20 バイト)"});
    ASSERT_EQ(plan.records().size(), 2u);
    EXPECT_EQ(plan.records()[0].field(0), verbdata::fixedWidth(u"hablar"));
    EXPECT_EQ(plan.records()[1].field(0), verbdata::fixedWidth(u"comer"));
    EXPECT_EQ(plan.recordRows(), (std::vector<std::int64_t>{2, 4}));
}

TEST(ImportRows, WithoutHeadingEveryRowIsData)
{
    // A first row that differs from the heading in one name is a record.
    std::string almost = heading();
    almost.replace(almost.find("命令法 6"), std::string("命令法 6").size(), "命令法 7");
    const ImportPlan plan = ImportPlan::make(almost + line({{0, u"vivir"}}), 0);
    EXPECT_FALSE(plan.hasHeading());
    EXPECT_EQ(plan.outcome(), Outcome::Ready);
    ASSERT_EQ(plan.records().size(), 2u);
    EXPECT_EQ(plan.records()[0].field(0), verbdata::fixedWidth(u"不定法"));
}

TEST(ImportRows, HeadingNamesMayHaveBlanksAround)
{
    std::string spaced = " 不定法 ," + heading().substr(std::string("不定法,").size());
    const ImportPlan plan = ImportPlan::make(spaced + line({{0, u"vivir"}}), 0);
    EXPECT_TRUE(plan.hasHeading());
    EXPECT_EQ(plan.records().size(), 1u);
}

TEST(ImportRows, WrongColumnCountsAreProblemsOfTheirRowAndTheRestIsKept)
{
    const std::string csv = line({{0, u"a"}}) + line({{0, u"b"}}, 52) + line({{0, u"c"}}, 54) + line({{0, u"d"}});
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(texts(plan), (std::vector<std::string>{"2 行目: 列の数が違います (52 列／53 列)",
                                                      "3 行目: 列の数が違います (54 列／53 列)"}));
    EXPECT_EQ(plan.outcome(), Outcome::SomeRowsDoNotFit);
    EXPECT_TRUE(plan.recordsToAppend(false).empty()) << "never the whole file when a row does not fit";
    ASSERT_EQ(plan.recordsToAppend(true).size(), 2u);
    EXPECT_EQ(plan.recordsToAppend(true)[1].field(0), verbdata::fixedWidth(u"d"));
    EXPECT_EQ(plan.summaryText(), "4 行のうち 2 行に、そのままでは入らない項目があります。入る 2 行だけを読み込むことができます");
}

TEST(ImportRows, RowNumbersAreRecordsNotLines)
{
    // A cell with a line break and a blank line before the faulty row.
    const std::string csv = "\"a\nb\"" + line({}) + "\r\n" + line({{3, u"₩"}});
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(texts(plan), std::vector<std::string>{"3 行目 「追加項目 1」: ファイルに書けない文字があります (「₩」)"});
}

TEST(ImportRows, FieldsKeepLeadingBlanksAndLoseTheFilling)
{
    const ImportPlan plan = ImportPlan::make(line({{0, u"  ir  "}, {1, std::u16string(u"ido\0\0", 5)}}), 0);
    ASSERT_EQ(plan.records().size(), 1u);
    EXPECT_EQ(plan.records()[0].field(0), u"  ir                ");
    EXPECT_EQ(plan.records()[0].field(1), u"ido                 ");
    EXPECT_EQ(plan.records()[0].field(52), std::u16string(20, u' '));
}

struct LimitCase {
    const char* name;
    std::int64_t current;
    int rows;
    int badRows;
    Outcome outcome;
    std::size_t appended;
};

class ImportLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(ImportLimit, RefusesWhenTheTableWouldPassTheLimit)
{
    const LimitCase& c = GetParam();
    std::string csv = heading();
    for (int i = 0; i < c.rows; ++i)
        csv += line({{0, u"x"}});
    for (int i = 0; i < c.badRows; ++i)
        csv += line({{0, u"x"}}, 2);
    const ImportPlan plan = ImportPlan::make(csv, c.current);
    EXPECT_EQ(plan.outcome(), c.outcome);
    EXPECT_EQ(plan.recordsToAppend(true).size(), c.appended);
    if (c.outcome == Outcome::TooManyRecords) {
        EXPECT_NE(plan.summaryText().find("32,767 件を超えます"), std::string::npos) << plan.summaryText();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ImportLimit,
    testing::Values(LimitCase{"UpToTheLimit", verbdata::MaxRecords - 2, 2, 0, Outcome::Ready, 2},
                    LimitCase{"OnePast", verbdata::MaxRecords - 1, 2, 0, Outcome::TooManyRecords, 0},
                    LimitCase{"FullTable", verbdata::MaxRecords, 1, 0, Outcome::TooManyRecords, 0},
                    LimitCase{"OnlyTheRowsThatFitCount", verbdata::MaxRecords - 1, 1, 3, Outcome::SomeRowsDoNotFit, 1},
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
    for (int i = 0; i < c.rows; ++i)
        csv += "x\n";
    csv += c.after;
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(plan.outcome(), c.outcome);
    EXPECT_EQ(plan.summaryText(), c.summary);
    EXPECT_EQ(plan.dataRows(), std::min<std::int64_t>(c.rows, verbdata::MaxRecords));
    EXPECT_LE(plan.problems().size(), static_cast<std::size_t>(verbdata::MaxRecords));
    EXPECT_TRUE(plan.recordsToAppend(true).empty());
}

const std::string PastTheLimit = "ファイルの行が 32,767 行を超えています。活用表は 32,767 件までです";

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
    std::string faulty = "\xC3\xB1";
    for (int i = 1; i < 53; ++i)
        faulty += ",\x01";
    faulty += "\r\n";
    const int rows = static_cast<int>(ImportPlan::MaxProblemsKept / 52) + 2;
    std::string csv;
    for (int i = 0; i < rows; ++i)
        csv += faulty;
    csv += line({{0, u"ver"}});
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(plan.problems().size(), ImportPlan::MaxProblemsKept);
    EXPECT_EQ(plan.problemCount(), static_cast<std::size_t>(rows) * 52);
    EXPECT_EQ(plan.rowsThatDoNotFit(), rows);
    EXPECT_EQ(plan.recordRows(), std::vector<std::int64_t>{rows + 1});
    const std::vector<std::string> shown = exchange::problemTexts(plan, 1);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "ほかに " + std::to_string(rows * 52 - 1).insert(3, ",") + " 件 (全 "
                            + std::to_string(rows * 52).insert(3, ",") + " 件のうち最初の 1 件を表示しています)");
}

TEST(ImportText, SaysTheEncodingAndSeparatorTheFileWasReadWith)
{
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
    const ImportPlan over = ImportPlan::make(line({{0, u"a"}}) + line({{0, u"b"}}), 32766);
    EXPECT_EQ(over.summaryText(), "読み込むと活用表が 32,767 件を超えます (今 32,766 件、読み込む行 2 件)");
    const ImportPlan none = ImportPlan::make(line({{0, u"a"}}, 2) + line({{0, u"abcdefghijklmnopqrstu"}}), 0);
    EXPECT_EQ(none.outcome(), Outcome::SomeRowsDoNotFit);
    EXPECT_EQ(none.summaryText(), "2 行すべてに、そのままでは入らない項目があります");
}

TEST(ImportUnreadable, AnUnterminatedQuoteGivesNoRecordsAndSaysWhere)
{
    const ImportPlan plan = ImportPlan::make(line({{0, u"a"}}) + "\"b\nc,d\n", 0);
    EXPECT_EQ(plan.outcome(), Outcome::Unreadable);
    EXPECT_TRUE(plan.records().empty());
    EXPECT_TRUE(plan.recordsToAppend(true).empty());
    EXPECT_EQ(plan.summaryText(), "2 行目で始まる引用符 (\") が閉じていません");

    const ImportPlan later = ImportPlan::make("\"a\nb\"" + line({}) + "x,\"y\n", 0);
    EXPECT_EQ(later.summaryText(), "2 行目 (ファイルの 3 行目) で始まる引用符 (\") が閉じていません");
}

TEST(ImportEncoding, Cp932FileWithAccentedRowsImportsTheLetters)
{
    // python3: "añadir".encode("shift_jis_2004") gives a 85 87 adir; 話す in cp932 is 98 62 82 B7.
    std::string csv = "a\x85\x87" "adir,\x98" "b\x82\xB7" + std::string(51, ',') + "\r\n";
    const ImportPlan plan = ImportPlan::make(csv, 0);
    EXPECT_EQ(plan.encoding(), exchange::CsvEncoding::Cp932);
    ASSERT_EQ(plan.records().size(), 1u);
    EXPECT_EQ(plan.records()[0].field(0), verbdata::fixedWidth(u"añadir"));
    EXPECT_EQ(plan.records()[0].field(1), verbdata::fixedWidth(u"話す"));
}

} // namespace
