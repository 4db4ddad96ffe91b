// The exports take the records as the file holds them, in the format asked.
#include <gtest/gtest.h>

#include "Tables.h"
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

} // namespace
