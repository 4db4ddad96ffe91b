// Opening the table for the windows and for reading, and what is left to tell.
#include <gtest/gtest.h>

#include <fstream>

#include "Tables.h"
#include "services/OpenTable.h"
#include "support/TempDir.h"
#include "verbdata/FileError.h"

namespace {

// Each case opens its own table through openForWindows, then compares the notices with the count
// the open record reports.
TEST(OpenTable, TellsTheWindowsWhetherTheTableHoldsRecords)
{
    const struct {
        const char* name;
        int records;
        bool noRecords;
    } cases[] = {{"new table", 0, true}, {"two records", 2, false}};
    for (const auto& c : cases) {
        // A fresh directory for each case keeps a table made by one from being found by the next.
        support::TempDir dir;
        const std::string path = dir.file("esp_verb.dat");
        // With 0 records no file is written at all, so openForWindows gets a path where nothing
        // exists yet and must still end with an open table of 0 records.
        if (c.records)
            servicestest::writeTable(path, std::vector(std::size_t(c.records), servicestest::byRule(u"hablar")));
        editing::ModRecord rec;
        const services::OpenNotices notices = services::openForWindows(rec, path);
        EXPECT_EQ(notices.noRecords, c.noRecords) << c.name;
        EXPECT_EQ(rec.recordCount(), c.records) << c.name;
        EXPECT_EQ(notices.journal, "") << c.name;
        EXPECT_EQ(notices.journalKeptAs, "") << c.name;
        rec.CloseDataFile();
    }
}

TEST(OpenTable, TellsAMissingTableApartFromOneThatCannotBeLookedAt)
{
    support::TempDir dir;
    EXPECT_FALSE(services::tableIsThere(dir.file("esp_verb.dat")));
    // The unnamed stream is destroyed at the end of this statement, so the file is closed before
    // the next check uses it as a directory.
    std::ofstream(dir.file("plain")) << "x";
    // Under a plain file: not missing, a failure with the system's reason.
    EXPECT_THROW(services::tableIsThere(dir.file("plain") + "/esp_verb.dat"), verbdata::FileError);
    // The same path as in the first check: only the file's presence turns the answer from false to
    // true.
    servicestest::writeTable(dir.file("esp_verb.dat"), {servicestest::byRule(u"comer")});
    EXPECT_TRUE(services::tableIsThere(dir.file("esp_verb.dat")));
}

TEST(OpenTable, ReadsWithoutMakingAJournal)
{
    support::TempDir dir;
    const std::string path = dir.file("esp_verb.dat");
    servicestest::writeTable(path, {servicestest::byRule(u"comer"), servicestest::byRule(u"vivir")});
    services::ReadOnlyTable table(path);
    EXPECT_EQ(table.count(), 2);
    verbdata::VerbRecord second;
    // Record numbers start at 1, so 2 is the last of the two records, vivir.
    table.record().ReadStoredRecord(2, second);
    EXPECT_EQ(verbdata::withoutFilling(second.fieldView(0)), u"vivir");
    table.close();
    // Looked for after the close, so a journal left by the open, the read or the close would show;
    // writeTable must leave none either.
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

} // namespace
