// Reading a stored record for the drill leaves the card's records alone.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "editing/ModRecord.h"
#include "verbdata/VerbFile.h"
#include "verbdata/VerbRecord.h"

namespace {

using verbdata::VerbRecord;

class Card : public editing::CardView {
public:
    std::array<std::u16string, VerbRecord::FieldCount> fields;
    void setFieldText(int index, const std::u16string& text) override { fields.at(index) = text; }
    std::u16string fieldText(int index) const override { return fields.at(index); }
};

class StoredRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("stored-record-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "esp_verb.dat").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string path;
};

TEST_F(StoredRecord, ReadsWhatTheFileHoldsWithoutTouchingTheCardsRecords)
{
    {
        verbdata::VerbFile file;
        file.open(path, verbdata::FileRecordLength);
        const std::u16string_view stored[2][2] = {{u"hablar", u"hablé"}, {u"comer", u"comí"}};
        for (int n = 1; n <= 2; ++n) {
            VerbRecord r;
            r.setInfinitive(stored[n - 1][0]);
            r.setForms(36, stored[n - 1][1]);
            file.write(n, r);
        }
    }
    editing::ModRecord rec;
    Card card;
    rec.attachCard(&card);
    rec.OpenDataFile(path);
    rec.GoToRecord(1);
    // An edit on the card not yet stored.
    card.fields[VerbRecord::FirstForm + 36] = u"hablo";
    rec.GatherCard();
    const VerbRecord work = rec.workRecord();
    const VerbRecord saved = rec.savedRecord();
    ASSERT_NE(work, saved);

    // Each record as stored, the one being edited too; beyond the end, blanks.
    const struct {
        int n;
        std::u16string infinitive;
        std::u16string preterite;
    } cases[] = {{2, u"comer", u"comí"}, {1, u"hablar", u"hablé"}, {3, u"", u""}};
    for (const auto& c : cases) {
        VerbRecord into;
        rec.ReadStoredRecord(c.n, into);
        EXPECT_EQ(verbdata::withoutFilling(into.fieldView(0)), c.infinitive) << c.n;
        EXPECT_EQ(verbdata::withoutFilling(into.fieldView(VerbRecord::FirstForm + 36)), c.preterite) << c.n;
    }
    EXPECT_EQ(rec.workRecord(), work);
    EXPECT_EQ(rec.savedRecord(), saved);
    EXPECT_EQ(rec.currentRecord(), 1);
    EXPECT_EQ(card.fields[VerbRecord::FirstForm + 36], u"hablo");
}

} // namespace
