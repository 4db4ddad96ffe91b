// Export to CSV, then import into an empty table: for records as Tavorin
// writes them (blank-filled), the imported records' file bytes are the
// originals' byte for byte. Each case is one record; all of them together
// make a table that goes through real files, esp_verb.dat included.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/FileBytes.h"
#include "exchange/CsvWriter.h"
#include "exchange/Export.h"
#include "exchange/ImportPlan.h"
#include "verbdata/FieldCodec.h"
#include "verbdata/VerbFile.h"
#include "support/CaseName.h"

namespace {

using verbdata::FieldCodec;
using verbdata::VerbRecord;

// 53 fields of 20 bytes each, so field 52 in the cases below is the last.
constexpr int RecordLength = 1060;

// `fields` maps a field's index to its text; asStored leaves the fields not named here blank.
struct RoundTripCase {
    const char* name;
    std::map<int, std::u16string> fields;
};

// A record's 1,060 bytes as the data file holds them.
std::string fileBytes(const VerbRecord& record)
{
    // Slots are joined in field order, as in the file. Comparing these bytes and not the texts
    // makes a difference in the blank filling show too.
    std::string bytes;
    for (int i = 0; i < VerbRecord::FieldCount; ++i) {
        const FieldCodec::Slot slot = FieldCodec::local().encode(record.fieldView(i));
        bytes.append(slot.data(), slot.size());
    }
    return bytes;
}

// The record Tavorin would read back after storing these texts.
VerbRecord asStored(const std::map<int, std::u16string>& fields)
{
    // Every field is set to empty text first, so the blank ones don't depend on what a new record
    // holds.
    VerbRecord typed;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        typed.setField(i, u"");
    for (const auto& [index, text] : fields)
        typed.setField(index, text);
    // The trip through bytes gives the texts the form a file would give back, so the export starts
    // from something a data file can really hold. Slot i begins at i * SlotSize.
    const std::string bytes = fileBytes(typed);
    VerbRecord read;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        read.setField(i, verbdata::FieldCodec::local().decode(bytes.data() + i * verbdata::FieldCodec::SlotSize));
    return read;
}

std::map<int, std::u16string> everyField(const std::u16string& text)
{
    std::map<int, std::u16string> fields;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        fields[i] = text;
    return fields;
}

// Each case aims at one thing the CSV could lose or alter. Ten kanji at two bytes, or twenty
// half-width kana at one, fill a slot to its last byte. The blank record must not vanish as an
// empty line, the one with the heading's words must still come back as a record, and texts that
// begin with = or an apostrophe must return without one added or lost.
std::vector<RoundTripCase> cases()
{
    return {
        {"Accents", {{0, u"hablar"}, {9, u"habláis"}, {40, u"hablaríais"}, {1, u"ÁÉÍÓÚÜ áéíóúü"}}},
        {"Enye", {{0, u"añadir"}, {1, u"añadido"}, {2, u"ÑANDÚ"}}},
        {"InvertedMarks", {{3, u"¿Qué tal?"}, {4, u"¡Hola!"}, {5, u"¿?¡!"}}},
        {"Kanji", {{0, u"hablar"}, {3, u"話す"}, {4, u"活用表を追加"}}},
        {"HalfWidthKana", {{3, u"ﾊﾅｽ"}, {4, u"ｶﾂﾖｳﾋｮｳ ｦﾝ"}}},
        {"CodePage932Rows", {{3, u"①Ⅰ㈱¬～"}, {4, u"纊褜鍈"}}},
        {"ExactlyTwentyBytes",
         {{0, u"一二三四五六七八九十"}, {1, u"abcdefghijklmnopqrst"}, {2, u"áéíóúÁÉÍÓÚ"}, {3, u"ñabcdefghijklmnopqr"},
          {4, u"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ"}, {5, u"˩˥˩˥˩˥˩˥˩˥˩˥˩˥˩˥˩˥˩˥"}}},
        {"EmptyInfinitive", {{1, u"ido"}, {52, u"id"}}},
        {"AllBlank", {}},
        {"Quotes", {{0, u"say \"hi\""}, {1, u"\""}, {2, u"\"\""}, {3, u"\"a\",\"b\""}}},
        {"Commas", {{0, u"a,b"}, {1, u","}, {2, u",,,"}}},
        {"Tabs", {{0, u"a\tb"}, {1, u"\t"}, {2, u"x\t"}}},
        {"LineBreaks", {{0, u"a\nb"}, {1, u"a\r\nb"}, {2, u"\r"}, {3, u"x\r"}, {4, u"\n\n"}}},
        {"FormulaLooking", {{0, u"=SUM(A1)"}, {1, u"+1"}, {2, u"-x"}, {3, u"@a"}, {4, u"=1,2"}, {5, u"-"}}},
        {"LeadingApostrophes", {{0, u"'tis"}, {1, u"''"}, {2, u"'"}, {3, u"'=1"}}},
        {"Blanks", {{0, u"  yo"}, {1, u"a   b"}, {2, u" "}, {3, u"                   x"}}},
        {"QuestionMarks", {{0, u"?"}, {1, u"¿?"}}},
        {"LooksLikeTheHeading", {{0, u"不定法"}, {1, u"過去分詞"}}},
        {"EveryFieldFull", everyField(u"añadiríamos ñoño")},
    };
}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ExportThenImportGivesTheSameFileBytes)
{
    const VerbRecord original = asStored(GetParam().fields);
    const std::vector<VerbRecord> table{original};
    const exchange::ImportPlan plan = exchange::ImportPlan::make(exchange::csvText(table), 0);
    // Each problem is reported with its text before the outcome is asserted; otherwise a refused
    // plan would fail without saying why.
    for (const auto& p : plan.problems())
        ADD_FAILURE() << exchange::problemText(p);
    ASSERT_EQ(plan.outcome(), exchange::ImportPlan::Outcome::Ready);
    // Has to be an ASSERT, because the next line takes the first record.
    ASSERT_EQ(plan.records().size(), 1u);
    EXPECT_EQ(fileBytes(plan.records()[0]), fileBytes(original));
}

// Makes a test of its own from each case, named by support::caseName, so a failure points at the
// kind of text that was harmed.
INSTANTIATE_TEST_SUITE_P(Records, RoundTrip, testing::ValuesIn(cases()), support::caseName);

TEST(RoundTripFiles, TheWholeTableThroughCsvFileAndDataFileIsByteForByteEqual)
{
    support::TempDir dir;
    std::vector<VerbRecord> table;
    // All the cases share one table here, so a record that is dropped, doubled or split by its
    // line breaks would also shift those after it.
    for (const RoundTripCase& c : cases())
        table.push_back(asStored(c.fields));

    const std::string before = dir.file("before.dat");
    {
        verbdata::VerbFile file;
        file.open(before, RecordLength);
        // Records are numbered from 1 in the file and from 0 in the vector.
        for (std::size_t i = 0; i < table.size(); ++i)
            file.write(static_cast<std::int64_t>(i) + 1, table[i]);
        file.close();
    }
    // What the export sees is what the file gives back.
    std::vector<VerbRecord> read(table.size());
    {
        verbdata::VerbFile file;
        file.open(before, RecordLength);
        for (std::size_t i = 0; i < read.size(); ++i)
            file.read(static_cast<std::int64_t>(i) + 1, read[i]);
        file.close();
    }

    exchange::exportCsv(read, dir.file("table.csv"), {});
    const exchange::ImportPlan plan = exchange::planImportFile(dir.file("table.csv"), 0);
    // Nothing past this point means anything without a plan that is ready, so this one stops the
    // test.
    ASSERT_EQ(plan.outcome(), exchange::ImportPlan::Outcome::Ready);
    EXPECT_TRUE(plan.hasHeading());

    const std::string after = dir.file("after.dat");
    {
        // As the import writes them: one batch after the last record.
        verbdata::VerbFile file;
        file.open(after, RecordLength);
        file.append(plan.recordsToAppend(false));
        file.close();
    }
    // The length is checked against the table and not only against the other file, since two files
    // that both lack the same records would still be equal.
    EXPECT_EQ(support::readBytes(after).size(), table.size() * RecordLength);
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two files of
    // binary data.
    EXPECT_TRUE(support::readBytes(after) == support::readBytes(before)) << "the two data files differ";
}

} // namespace
