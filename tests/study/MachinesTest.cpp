// Two machines, one table: each writes only its own database beside it and
// reads the others', so every answer counts once on both, and the
// schedules are what the union of their answers gives in time order.

#include <filesystem>

#include <gtest/gtest.h>

#include "RawSqlite.h"
#include "StudyFixture.h"
#include "support/FileBytes.h"

using namespace study;

namespace {

class MachinesTest : public StudyFixture {
protected:
    std::string dataFile = folder.file("esp_verb.dat");

    std::unique_ptr<StudyDatabase> machine(const char* name) { return StudyDatabase::openBeside(dataFile, name); }
    std::int64_t gather(StudyDatabase& db, const char* name)
    {
        return db.gather(StudyDatabase::othersBeside(dataFile, name));
    }
    std::string fileOf(const char* name) const { return StudyDatabase::pathBeside(dataFile, name); }
};

const Item hablo{1, 0, 0}, comes{2, 0, 1}, vive{3, 0, 2};

TEST_F(MachinesTest, EachMachinesAnswersCountOnceInBothHistories)
{
    auto laptop = machine("laptop");
    auto desktop = machine("desktop");
    answer(*laptop, hablo, u"hablo", Outcome::Right, T);
    answer(*desktop, comes, u"comes", Outcome::Wrong, T + 60, u"comas");
    answer(*laptop, vive, u"vive", Outcome::AccentOnly, T + 120, u"víve");
    // Each writes only its own file.
    EXPECT_EQ(RawSqlite(fileOf("laptop")).value("SELECT count(*) FROM answers"), "2");
    EXPECT_EQ(RawSqlite(fileOf("desktop")).value("SELECT count(*) FROM answers"), "1");

    // Gathered both ways, and again: the desktop's file has the laptop's
    // answers now, which come back to the laptop as its own, once.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(gather(*desktop, "desktop"), round == 0 ? 2 : 0);
        EXPECT_EQ(gather(*laptop, "laptop"), round == 0 ? 1 : 0);
    }
    for (StudyDatabase* db : {laptop.get(), desktop.get()}) {
        const std::vector<HistoryEntry> history = db->history(0, INT64_MAX);
        ASSERT_EQ(history.size(), 3u) << db->path();
        EXPECT_EQ(history[0].item, hablo);
        EXPECT_EQ(history[1].item, comes);
        EXPECT_EQ(history[1].typed, u"comas");
        EXPECT_EQ(history[1].mistake, Mistake::Other);
        EXPECT_EQ(history[2].outcome, Outcome::AccentOnly);
        EXPECT_TRUE(db->state(comes)) << db->path();
        EXPECT_EQ(db->scheduledForms().size(), 3u);
    }
    // A new start reads the same.
    laptop.reset();
    EXPECT_EQ(machine("laptop")->answerCount(), 3);
}

// Answers of one item on both machines, interleaved in time: after the
// gather both have the schedule the whole series gives, in time order.
TEST_F(MachinesTest, AnItemAnsweredOnBothIsReplayedInTimeOrder)
{
    auto laptop = machine("laptop");
    auto desktop = machine("desktop");
    answer(*laptop, hablo, u"hablo", Outcome::Right, T);
    answer(*laptop, hablo, u"hablo", Outcome::Wrong, T + 3 * Day);
    answer(*desktop, hablo, u"hablo", Outcome::Right, T + Day);
    answer(*desktop, hablo, u"hablo", Outcome::AccentOnly, T + 5 * Day);
    gather(*laptop, "laptop");
    gather(*desktop, "desktop");
    const Review reviews[] = {{Grade::Good, T}, {Grade::Good, T + Day}, {Grade::Again, T + 3 * Day},
        {Grade::Hard, T + 5 * Day}};
    for (StudyDatabase* db : {laptop.get(), desktop.get()}) {
        const std::optional<ItemState> state = db->state(hablo);
        ASSERT_TRUE(state) << db->path();
        EXPECT_EQ(state->memory, Fsrs().replay(reviews)) << db->path();
        EXPECT_EQ(state->firstAnswered, T);
        const std::vector<std::vector<Review>> histories = db->reviewHistories();
        ASSERT_EQ(histories.size(), 1u);
        ASSERT_EQ(histories[0].size(), std::size(reviews));
        for (std::size_t i = 0; i < std::size(reviews); ++i)
            EXPECT_TRUE(histories[0][i].grade == reviews[i].grade && histories[0][i].at == reviews[i].at) << i;
    }
    // And each goes on from there.
    const ItemState next = answer(*desktop, hablo, u"hablo", Outcome::Right, T + 9 * Day);
    EXPECT_EQ(next.memory, Fsrs().review(Fsrs().replay(reviews), Grade::Good, T + 9 * Day));
}

// The card's form edited on the laptop drops the item's schedule there;
// the desktop, reading it, drops its own, and an answer for the new form
// starts it again on both.
TEST_F(MachinesTest, AScheduleDroppedForAnEditedFormIsDroppedOnTheOtherToo)
{
    auto laptop = machine("laptop");
    auto desktop = machine("desktop");
    answer(*laptop, hablo, u"hablo", Outcome::Right, T);
    answer(*desktop, hablo, u"hablo", Outcome::Right, T + Day);
    gather(*laptop, "laptop");
    gather(*desktop, "desktop");
    ASSERT_TRUE(laptop->syncAnswer(hablo, u"háblo"));
    gather(*desktop, "desktop");
    EXPECT_FALSE(desktop->state(hablo));
    EXPECT_TRUE(desktop->scheduledForms().empty());
    EXPECT_EQ(desktop->answerCount(), 2); // the history stays

    answer(*desktop, hablo, u"háblo", Outcome::Right, T + 2 * Day);
    gather(*laptop, "laptop");
    for (StudyDatabase* db : {laptop.get(), desktop.get()}) {
        const std::optional<ItemState> state = db->state(hablo);
        ASSERT_TRUE(state) << db->path();
        EXPECT_EQ(state->answer, u"háblo");
        EXPECT_EQ(state->firstAnswered, T + 2 * Day);
        EXPECT_EQ(state->memory, Fsrs().review({}, Grade::Good, T + 2 * Day));
    }
}

// What cannot be read as another machine's database now is passed over,
// left as it is, and the rest is read; a synchroniser's conflict copy of a
// machine's file adds nothing twice.
TEST_F(MachinesTest, FilesThatCannotBeReadArePassedOverAndCopiesCountOnce)
{
    auto laptop = machine("laptop");
    {
        auto desktop = machine("desktop");
        answer(*desktop, comes, u"comes", Outcome::Right, T);
    }
    const std::string folderPath = StudyDatabase::folderBeside(dataFile);
    std::filesystem::copy_file(fileOf("desktop"), folderPath + "/desktop.sync-conflict-20261221-081500-ABCDEFG.sqlite");
    support::writeBytes(folderPath + "/torn.sqlite", "SQLite format 3");
    support::writeBytes(folderPath + "/notes.sqlite", "");
    {
        RawSqlite other(folderPath + "/other.sqlite");
        other.exec("CREATE TABLE answers(id INTEGER PRIMARY KEY, uid TEXT); PRAGMA user_version = 5;");
    }
    {
        RawSqlite later(folderPath + "/later.sqlite");
        later.exec("CREATE TABLE answers(id INTEGER PRIMARY KEY);"
                   "PRAGMA application_id = " + std::to_string(StudyDatabase::ApplicationId) + ";"
                   "PRAGMA user_version = " + std::to_string(StudyDatabase::SchemaVersion + 1) + ";");
    }
    std::filesystem::create_directory(folderPath + "/folder.sqlite");
    std::vector<std::pair<std::string, std::string>> before;
    for (const std::string& other : StudyDatabase::othersBeside(dataFile, "laptop"))
        before.emplace_back(other, support::readBytes(other));
    EXPECT_EQ(before.size(), 6u);

    EXPECT_EQ(gather(*laptop, "laptop"), 1);
    EXPECT_EQ(laptop->answerCount(), 1);
    EXPECT_TRUE(laptop->state(comes));
    for (const auto& [file, bytes] : before)
        EXPECT_EQ(support::readBytes(file), bytes) << file;
}

// A machine's file made anew (fewer rows than were read of it) is read
// from its start again.
TEST_F(MachinesTest, AnotherMachinesFileMadeAnewIsReadFromItsStart)
{
    auto laptop = machine("laptop");
    {
        auto desktop = machine("desktop");
        answer(*desktop, comes, u"comes", Outcome::Right, T);
        answer(*desktop, vive, u"vive", Outcome::Right, T + 60);
    }
    EXPECT_EQ(gather(*laptop, "laptop"), 2);
    std::filesystem::remove(fileOf("desktop"));
    {
        auto desktop = std::make_unique<StudyDatabase>(fileOf("desktop"));
        answer(*desktop, hablo, u"hablo", Outcome::Right, T + 120);
    }
    EXPECT_EQ(gather(*laptop, "laptop"), 1);
    EXPECT_EQ(laptop->answerCount(), 3);
}

// The files a gather could not read are told, so that a caller that skips
// the files unchanged since asks for those again.
TEST_F(MachinesTest, AGatherTellsTheFilesItCouldNotRead)
{
    auto laptop = machine("laptop");
    {
        auto desktop = machine("desktop");
        answer(*desktop, comes, u"comes", Outcome::Right, T);
    }
    const std::string torn = StudyDatabase::folderBeside(dataFile) + "/torn.sqlite";
    support::writeBytes(torn, "SQLite format 3");
    for (int round = 0; round < 2; ++round) {
        std::vector<std::string> unread{"left from before"};
        EXPECT_EQ(laptop->gather(StudyDatabase::othersBeside(dataFile, "laptop"), &unread), round == 0 ? 1 : 0);
        EXPECT_EQ(unread, std::vector<std::string>{torn}) << "round " << round;
    }
    laptop.reset();
    std::vector<std::string> unread;
    EXPECT_EQ(StudyDatabase::openBeside(dataFile, "laptop", &unread)->answerCount(), 1);
    EXPECT_EQ(unread, std::vector<std::string>{torn});
}

// What was read from a database may be kept while its version stays: a
// gather that brings nothing writes nothing, not even how far it read,
// and the commit has nothing to flush; a write through this connection,
// or another's (the drill's), and a gather that brings answers, change it.
TEST_F(MachinesTest, TheVersionChangesWithWhatIsWrittenAndOnlyThen)
{
    auto laptop = machine("laptop");
    {
        auto desktop = machine("desktop");
        answer(*desktop, comes, u"comes", Outcome::Right, T);
    }
    EXPECT_EQ(gather(*laptop, "laptop"), 1);
    const StudyDatabase::Version gathered = laptop->version();
    const std::string bytes = support::readBytes(fileOf("laptop"));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(gather(*laptop, "laptop"), 0);
        EXPECT_EQ(laptop->version(), gathered) << "round " << round;
    }
    EXPECT_EQ(support::readBytes(fileOf("laptop")), bytes);

    {
        auto desktop = machine("desktop");
        answer(*desktop, vive, u"vive", Outcome::Right, T + 60);
    }
    EXPECT_EQ(gather(*laptop, "laptop"), 1);
    const StudyDatabase::Version more = laptop->version();
    EXPECT_NE(more, gathered);

    answer(*laptop, hablo, u"hablo", Outcome::Right, T + 120);
    const StudyDatabase::Version answered = laptop->version();
    EXPECT_NE(answered, more);
    {
        // The drill's connection to the same file.
        StudyDatabase drill(fileOf("laptop"));
        answer(drill, hablo, u"hablo", Outcome::Right, T + 180);
    }
    EXPECT_NE(laptop->version(), answered);
    EXPECT_EQ(laptop->answerCount(), 4);
}

} // namespace
