// The exports take the records as the file holds them, in the format asked;
// read from the file in blocks and written as they go, they come out byte
// for byte as the whole text made at once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tables.h"
#include "exchange/AnkiExport.h"
#include "exchange/CsvWriter.h"
#include "exchange/Export.h"
#include "exchange/OwnFiles.h"
#include "services/TableExport.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

namespace {

TEST(TableExport, WritesTheStoredRecordsInTheFormatAsked)
{
    support::TempDir dir;
    const std::string table = dir.file("esp_verb.dat");
    servicestest::writeTable(table, {servicestest::byRule(u"hablar"), servicestest::byRule(u"comer")});
    editing::ModRecord rec;
    rec.OpenDataFile(table);
    const std::vector<verbdata::VerbRecord> records = services::storedRecords(rec);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(verbdata::withoutFilling(records[1].fieldView(0)), u"comer");

    const exchange::OwnFiles keep = exchange::OwnFiles::beside(table);
    services::exportRecords(services::ExportFormat::Csv, records, dir.file("out.csv"), keep);
    services::exportRecords(services::ExportFormat::Anki, records, dir.file("out.txt"), keep);
    const std::string csv = support::readBytes(dir.file("out.csv"));
    const std::string anki = support::readBytes(dir.file("out.txt"));
    EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF")) << "CSV begins with its BOM";
    EXPECT_FALSE(anki.starts_with("\xEF\xBB\xBF"));
    EXPECT_NE(csv.find("comer"), std::string::npos);
    EXPECT_NE(anki.find("comer"), std::string::npos);
    rec.CloseDataFile();
}

// Records with every kind of cell the writers treat apart: quotes, commas,
// tabs and line breaks, formula-like beginnings, accents, kanji, a leading
// '#', blanks around, repeated infinitives, a record never filled, one
// without an infinitive. Many more than a block, and more text than the
// export holds before it writes.
std::vector<verbdata::VerbRecord> awkwardRecords()
{
    const std::u16string texts[] = {
        u"hablar", u"say \"hi\"", u"a,b", u"=SUM(A1)", u"+1", u"-x", u"@a", u"'tis", u"\tx", u"a\nb",
        u"añadió", u"¿qué?", u"話す", u"Ñandú ü", u"#tag", u"  lejos  ", u"", u"\"", u"x\ty", u"ｶﾀｶﾅ",
    };
    constexpr int Kinds = sizeof texts / sizeof texts[0];
    std::vector<verbdata::VerbRecord> records;
    for (int n = 0; n < 1500; ++n) {
        verbdata::VerbRecord record;
        if (n % 97 != 5) { // those stay never filled: 20 U+0000 in each field
            for (int f = 0; f < verbdata::VerbRecord::FieldCount; ++f)
                record.setField(f, texts[(n * 7 + f * 3) % Kinds] + (f % 11 == 0 ? u"é" : u""));
            // Infinitives come back now and then; some are empty.
            record.setInfinitive(n % 13 == 0 ? u"" : texts[n % Kinds] + std::u16string(n % 4 == 0 ? u"" : u"r"));
        }
        records.push_back(record);
    }
    return records;
}

TEST(TableExport, StreamedFromTheFileIsTheWholeTextByteForByte)
{
    support::TempDir dir;
    const std::string table = dir.file("esp_verb.dat");
    {
        verbdata::VerbFile file;
        file.open(table, verbdata::FileRecordLength);
        file.append(awkwardRecords());
        file.close();
    }
    editing::ModRecord rec;
    rec.OpenDataFileToRead(table);
    // What the file holds, decoded whole as before.
    const std::vector<verbdata::VerbRecord> records = services::storedRecords(rec);
    ASSERT_EQ(records.size(), 1500u);
    const std::string csv = exchange::csvText(records);
    const std::string anki = exchange::ankiText(records);
    ASSERT_GT(csv.size(), 2 * exchange::ExportBufferBytes) << "more than one write";
    ASSERT_GT(anki.size(), 2 * exchange::ExportBufferBytes) << "more than one write";

    const exchange::OwnFiles keep = exchange::OwnFiles::beside(table);
    EXPECT_EQ(services::exportStored(services::ExportFormat::Csv, rec, dir.file("out.csv"), keep), 1500);
    EXPECT_EQ(services::exportStored(services::ExportFormat::Anki, rec, dir.file("out.txt"), keep), 1500);
    EXPECT_TRUE(support::readBytes(dir.file("out.csv")) == csv) << "the streamed CSV differs";
    EXPECT_TRUE(support::readBytes(dir.file("out.txt")) == anki) << "the streamed Anki file differs";

    // The whole texts read from the file in blocks, and the exports of the
    // records in memory, are the same bytes again.
    const exchange::StoredRecords stored(1500, [&rec](std::int64_t first, std::int64_t n, char* out) {
        rec.ReadStoredBytes(first, n, out);
    });
    EXPECT_TRUE(exchange::csvText(stored) == csv);
    EXPECT_TRUE(exchange::ankiText(stored) == anki);
    exchange::exportCsv(records, dir.file("memory.csv"), keep);
    exchange::exportAnki(records, dir.file("memory.txt"), keep);
    EXPECT_TRUE(support::readBytes(dir.file("memory.csv")) == csv);
    EXPECT_TRUE(support::readBytes(dir.file("memory.txt")) == anki);
    rec.CloseDataFile();
}

} // namespace
