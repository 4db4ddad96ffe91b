// Layouts move forward only: an older database is brought up to date with
// its data, a later one is refused and left exactly as it was.

#include <filesystem>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "RawSqlite.h"
#include "StudyFixture.h"
#include "support/CaseName.h"
#include "support/FileBytes.h"

using namespace study;

namespace {

using MigrationTest = StudyFixture;

// Version 1 as that release created it, written here independently of the
// study layer, with two items and three answers.
void makeVersion1(const std::string& path, std::int64_t t)
{
    RawSqlite db(path);
    db.exec("CREATE TABLE items(id INTEGER PRIMARY KEY, answer TEXT NOT NULL, repetitions INTEGER NOT NULL,"
            " easiness INTEGER NOT NULL, interval_days INTEGER NOT NULL, reviewed_at INTEGER NOT NULL,"
            " due INTEGER NOT NULL);"
            "CREATE INDEX items_due ON items(due);"
            "CREATE TABLE answers(id INTEGER PRIMARY KEY, item INTEGER NOT NULL, answered_at INTEGER NOT NULL,"
            " outcome INTEGER NOT NULL, typed TEXT NOT NULL);"
            "PRAGMA user_version = 1;");
    const std::string T = std::to_string(t);
    // Record 7, tense 6, person 2 (code 7*48+38 = 374): two right answers.
    // Record 8, tense 0, person 5 (code 8*48+5 = 389): one accent slip.
    db.exec("INSERT INTO items VALUES(374, 'habló', 2, 270, 6, " + T + ", " + T + " + 6 * 86400);"
            "INSERT INTO items VALUES(389, 'comen', 1, 236, 1, " + T + ", " + T + " + 86400);"
            "INSERT INTO answers(item, answered_at, outcome, typed) VALUES(374, " + T + " - 86400, 0, 'habló');"
            "INSERT INTO answers(item, answered_at, outcome, typed) VALUES(374, " + T + ", 0, 'habló');"
            "INSERT INTO answers(item, answered_at, outcome, typed) VALUES(389, " + T + ", 1, 'comén');");
}

// Version 1, then each later step as its release made it, all before the
// application_id: 0, as SQLite leaves it.
void makeEarlier(const std::string& path, int version, std::int64_t t)
{
    makeVersion1(path, t);
    RawSqlite db(path);
    if (version >= 2)
        db.exec("ALTER TABLE items ADD COLUMN repeat_today INTEGER NOT NULL DEFAULT 0;"
                "ALTER TABLE answers ADD COLUMN quality INTEGER NOT NULL DEFAULT 0;"
                "UPDATE answers SET quality = CASE outcome WHEN 0 THEN 5 WHEN 1 THEN 3 ELSE 1 END;"
                "CREATE INDEX answers_time ON answers(answered_at);"
                "PRAGMA user_version = 2;");
    if (version >= 3)
        db.exec("CREATE TABLE verbs(record INTEGER PRIMARY KEY, scheduled INTEGER NOT NULL);"
                "INSERT INTO verbs(record, scheduled) SELECT id / 48, sum(1 << (id % 48)) FROM items GROUP BY id / 48;"
                "DROP INDEX answers_time;"
                "CREATE INDEX answers_time ON answers(answered_at, item, outcome);"
                "PRAGMA journal_mode = WAL;"
                "PRAGMA user_version = 3;");
}

struct Earlier {
    const char* name;
    int version; // 0: no file yet
    int answers;
};

void PrintTo(const Earlier& c, std::ostream* os)
{
    *os << c.name;
}

class EarlierTavorin : public MigrationTest, public testing::WithParamInterface<Earlier> {};

// Tavorin's own databases, new or from before the mark, are taken, marked,
// and go on.
TEST_P(EarlierTavorin, IsTakenAndMarked)
{
    const Earlier& c = GetParam();
    if (c.version > 0) {
        makeEarlier(path, c.version, T);
        ASSERT_EQ(RawSqlite(path).value("PRAGMA application_id"), "0");
    }
    {
        auto db = open();
        EXPECT_EQ(db->answerCount(), c.answers);
        answer(*db, {7, 6, 2}, u"habló", Outcome::Right, T + 6 * Day);
        EXPECT_TRUE(db->intact());
    }
    RawSqlite raw(path);
    EXPECT_EQ(raw.value("PRAGMA application_id"), std::to_string(StudyDatabase::ApplicationId));
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(StudyDatabase::SchemaVersion));
    EXPECT_EQ(raw.value("SELECT count(*) FROM answers"), std::to_string(c.answers + 1));
}

INSTANTIATE_TEST_SUITE_P(Each, EarlierTavorin,
    testing::Values(Earlier{"New", 0, 0}, Earlier{"Version1", 1, 3}, Earlier{"Version2", 2, 3},
        Earlier{"Version3", 3, 3}),
    support::caseName);

// Read only, a database without the mark is read as it is.
TEST_F(MigrationTest, AnUnmarkedDatabaseOpenedReadOnlyIsReadUnchanged)
{
    makeEarlier(path, 3, T);
    open();
    RawSqlite(path).exec("PRAGMA application_id = 0");
    const std::string before = support::readBytes(path);
    {
        StudyDatabase db(path, StudyDatabase::Access::ReadOnly);
        EXPECT_EQ(db.answerCount(), 3);
    }
    EXPECT_EQ(support::readBytes(path), before);
}

// Each answer's grade from the quality it was scheduled with, and its
// mistake class from its outcome, for the tests below.
struct OldAnswer {
    int quality;
    Grade grade;
    Mistake mistake;
};

Grade gradeOfQuality(int quality)
{
    return quality >= 4 ? Grade::Good : quality == 3 ? Grade::Hard : Grade::Again;
}

// An item's answers from the history, in time order, as reviews.
std::vector<Review> reviewsOf(StudyDatabase& db, const Item& item)
{
    std::vector<Review> reviews;
    for (const HistoryEntry& entry : db.history(0, INT64_MAX))
        if (entry.item == item)
            reviews.push_back({entry.grade, entry.at});
    return reviews;
}

TEST_F(MigrationTest, Version1IsBroughtUpToDateKeepingItsData)
{
    makeVersion1(path, T);
    {
        auto db = open();
        const std::optional<ItemState> spoke = db->state({7, 6, 2});
        ASSERT_TRUE(spoke);
        EXPECT_EQ(spoke->answer, u"habló");
        const Review spokeReviews[] = {{Grade::Good, T - Day}, {Grade::Good, T}};
        EXPECT_EQ(spoke->memory, Fsrs().replay(spokeReviews));
        EXPECT_EQ(spoke->firstAnswered, T - Day);
        const Review ateReviews[] = {{Grade::Hard, T}};
        EXPECT_EQ(db->state({8, 0, 5})->memory, Fsrs().replay(ateReviews));
        EXPECT_EQ(db->scheduledForms(),
            (std::vector<ScheduledForms>{{7, std::uint64_t(1) << 38}, {8, std::uint64_t(1) << 5}}));

        const std::vector<HistoryEntry> history = db->history(0, INT64_MAX);
        ASSERT_EQ(history.size(), 3u);
        EXPECT_EQ(history[0].item, (Item{7, 6, 2}));
        EXPECT_EQ(history[0].grade, Grade::Good);
        EXPECT_EQ(history[0].mistake, Mistake::None);
        EXPECT_EQ(history[2].outcome, Outcome::AccentOnly);
        EXPECT_EQ(history[2].grade, Grade::Hard);
        EXPECT_EQ(history[2].mistake, Mistake::AccentOnly);
        EXPECT_EQ(history[2].typed, u"comén");

        // And it goes on from there.
        const ItemState next = answer(*db, {7, 6, 2}, u"habló", Outcome::Right, T + 6 * Day);
        EXPECT_EQ(next.memory, Fsrs().review(spoke->memory, Grade::Good, T + 6 * Day));
        EXPECT_EQ(next.firstAnswered, T - Day);
        EXPECT_TRUE(db->intact());
    }
    RawSqlite raw(path);
    EXPECT_EQ(raw.value("PRAGMA user_version"), std::to_string(StudyDatabase::SchemaVersion));
    EXPECT_EQ(raw.value("SELECT count(*) FROM answers"), "4");
}

// Version 3, the last SM-2 layout, with answers of every quality, given
// out of order, and an item whose schedule had been dropped (its form
// edited): every answer stays as it was, and each scheduled item's state
// is what FSRS makes of its answers in time order.
TEST_F(MigrationTest, Version3KeepsEveryAnswerAndReplaysEachItem)
{
    makeEarlier(path, 3, T);
    const Item spoke{7, 6, 2}, ate{8, 0, 5}, dropped{9, 1, 0};
    {
        RawSqlite db(path);
        // Later ids, earlier times: the replay goes by time.
        db.exec("INSERT INTO answers(item, answered_at, outcome, typed, quality) VALUES"
                "(374, " + std::to_string(T + 3 * Day) + ", 0, 'habló', 5),"
                "(374, " + std::to_string(T + 2 * Day) + ", 2, 'hablo', 1),"
                "(374, " + std::to_string(T + 2 * Day + 600) + ", 1, 'hablo', 2),"
                "(389, " + std::to_string(T + 4 * Day) + ", 2, 'comian', 1),"
                "(438, " + std::to_string(T - 5 * Day) + ", 0, 'hablaba', 5);");
    }
    const std::string Contents = "SELECT group_concat(id || ' ' || item || ' ' || answered_at || ' ' || outcome"
                                 " || ' ' || typed || ' ' || quality, '; ') FROM (SELECT * FROM answers ORDER BY id)";
    const std::string before = RawSqlite(path).value(Contents);
    {
        auto db = open();
        EXPECT_EQ(db->answerCount(), 8);
        for (const HistoryEntry& entry : db->history(0, INT64_MAX)) {
            const std::string row = std::to_string(entry.item.code()) + " at " + std::to_string(entry.at);
            const Outcome outcome = entry.outcome;
            EXPECT_EQ(entry.mistake, outcome == Outcome::Right ? Mistake::None
                    : outcome == Outcome::AccentOnly          ? Mistake::AccentOnly
                                                               : Mistake::Other)
                << row;
            EXPECT_EQ(entry.grade,
                gradeOfQuality(std::stoi(RawSqlite(path).value("SELECT quality FROM answers WHERE item = "
                    + std::to_string(entry.item.code()) + " AND answered_at = " + std::to_string(entry.at)))))
                << row;
        }
        std::vector<std::int64_t> dues;
        for (const Item& item : {spoke, ate}) {
            const std::vector<Review> reviews = reviewsOf(*db, item);
            const std::optional<ItemState> state = db->state(item);
            ASSERT_TRUE(state);
            EXPECT_EQ(state->memory, Fsrs().replay(reviews)) << item.code();
            EXPECT_EQ(state->firstAnswered, reviews.front().at) << item.code();
            // Due when the replay says, not before.
            auto dueAt = [&](std::int64_t now) {
                for (const DueItem& due : db->dueItems(now, 10))
                    if (due.item == item)
                        return true;
                return false;
            };
            EXPECT_TRUE(dueAt(state->memory.due)) << item.code();
            EXPECT_FALSE(dueAt(state->memory.due - 1)) << item.code();
            dues.push_back(state->memory.due);
        }
        EXPECT_EQ(db->state(spoke)->memory.reps, 5);
        // The dropped one stays new, and its answers stay in the history.
        EXPECT_FALSE(db->state(dropped));
        EXPECT_EQ(reviewsOf(*db, dropped).size(), 1u);
        EXPECT_EQ(db->reviewHistories().size(), 2u);
        EXPECT_EQ(db->newItemsSince(T - Day), 2);
        EXPECT_EQ(db->newItemsSince(T), 1);
        EXPECT_TRUE(db->intact());
    }
    EXPECT_EQ(RawSqlite(path).value(Contents), before);
}

// Version 4 as its release left it beside the table: FSRS, WAL, marked;
// its last answers still in the WAL, never folded into the file.
void makeVersion4InWal(const std::string& path, std::int64_t t)
{
    makeEarlier(path, 3, t);
    RawSqlite db(path);
    db.exec("ALTER TABLE answers ADD COLUMN grade INTEGER NOT NULL DEFAULT 1;"
            "ALTER TABLE answers ADD COLUMN mistake INTEGER NOT NULL DEFAULT 0;"
            "UPDATE answers SET grade = CASE WHEN quality >= 4 THEN 3 WHEN quality = 3 THEN 2 ELSE 1 END,"
            "  mistake = CASE outcome WHEN 0 THEN 0 WHEN 1 THEN 1 ELSE 7 END;"
            "CREATE INDEX answers_item ON answers(item, answered_at, grade);"
            "CREATE INDEX answers_mistake ON answers(mistake, answered_at, item);"
            "DROP INDEX answers_time;"
            "CREATE INDEX answers_time ON answers(answered_at, item, outcome, mistake);"
            "CREATE TABLE items_fsrs(id INTEGER PRIMARY KEY, answer TEXT NOT NULL, state INTEGER NOT NULL,"
            "  stability REAL NOT NULL, difficulty REAL NOT NULL, step INTEGER NOT NULL, reps INTEGER NOT NULL,"
            "  lapses INTEGER NOT NULL, scheduled_days INTEGER NOT NULL, reviewed_at INTEGER NOT NULL,"
            "  due INTEGER NOT NULL, first_answered INTEGER NOT NULL);"
            "INSERT INTO items_fsrs SELECT id, answer, 2, 3.0, 5.0, 0, 1, 0, 3, reviewed_at, due,"
            "  coalesce((SELECT min(answered_at) FROM answers WHERE answers.item = items.id), reviewed_at) FROM items;"
            "DROP TABLE items;"
            "ALTER TABLE items_fsrs RENAME TO items;"
            "CREATE INDEX items_due ON items(due);"
            "CREATE INDEX items_first ON items(first_answered);"
            "PRAGMA application_id = " + std::to_string(StudyDatabase::ApplicationId) + ";"
            "PRAGMA user_version = 4;");
    int keep = 1;
    sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.exec("INSERT INTO answers(item, answered_at, outcome, typed, quality, grade, mistake) VALUES(374, "
        + std::to_string(t + Day) + ", 2, 'hablo', 0, 1, 7)");
}

std::string answersOf(const std::string& path)
{
    return RawSqlite(path).value("SELECT group_concat(item || ' ' || answered_at || ' ' || outcome || ' ' || typed"
                                 " || ' ' || grade || ' ' || mistake, '; ') FROM (SELECT * FROM answers ORDER BY id)");
}

// The single database beside the table of the last release becomes this
// machine's, in the rollback journal, with every answer, the WAL's too;
// the earlier name and its WAL are gone. A second machine that had the
// same file (synchronised) and did the same counts those answers once
// when it reads the first one's: they have the same ids.
TEST_F(MigrationTest, TheEarlierWalDatabaseBecomesThisMachinesKeepingEveryAnswer)
{
    const std::string dataFile = folder.file("esp_verb.dat");
    const std::string earlier = StudyDatabase::earlierPathBeside(dataFile);
    makeVersion4InWal(earlier, T);
    ASSERT_TRUE(std::filesystem::exists(earlier + "-wal"));
    const std::string copy = folder.file("copy.sqlite");
    const std::string reference = folder.file("reference.sqlite");
    for (const std::string& to : {copy, reference}) {
        std::filesystem::copy_file(earlier, to);
        std::filesystem::copy_file(earlier + "-wal", to + "-wal");
    }
    const std::string expected = answersOf(reference);
    ASSERT_EQ(RawSqlite(reference).value("SELECT count(*) FROM answers"), "4");
    {
        auto laptop = StudyDatabase::openBeside(dataFile, "laptop");
        EXPECT_EQ(laptop->answerCount(), 4);
        EXPECT_EQ(laptop->state({7, 6, 2})->answer, u"habló");
        EXPECT_TRUE(laptop->intact());
    }
    const std::string mine = StudyDatabase::pathBeside(dataFile, "laptop");
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(earlier + suffix)) << suffix;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(mine + suffix)) << suffix;
    EXPECT_EQ(RawSqlite(mine).value("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(RawSqlite(mine).value("PRAGMA user_version"), std::to_string(StudyDatabase::SchemaVersion));
    EXPECT_EQ(answersOf(mine), expected);

    // The desktop had the same file and takes it over too, then reads the
    // laptop's: four answers still, and the laptop's own later one.
    std::filesystem::rename(copy, earlier);
    std::filesystem::rename(copy + "-wal", earlier + "-wal");
    {
        auto laptop = std::make_unique<StudyDatabase>(mine);
        answer(*laptop, {8, 0, 5}, u"comen", Outcome::Right, T + 2 * Day);
    }
    auto desktop = StudyDatabase::openBeside(dataFile, "desktop");
    EXPECT_EQ(desktop->answerCount(), 5);
    EXPECT_EQ(desktop->history(0, INT64_MAX).back().at, T + 2 * Day);
    EXPECT_FALSE(std::filesystem::exists(earlier));
}

// The earlier file found again when this machine has its own already (a
// synchroniser brought it back): set aside in the folder under a name of
// this machine's, and its answers taken in, each once.
TEST_F(MigrationTest, TheEarlierDatabaseFoundBesideThisMachinesIsSetAsideAndGathered)
{
    const std::string dataFile = folder.file("esp_verb.dat");
    const std::string earlier = StudyDatabase::earlierPathBeside(dataFile);
    {
        auto mine = StudyDatabase::openBeside(dataFile, "laptop");
        answer(*mine, {1, 0, 0}, u"hablo", Outcome::Right, T + 5 * Day);
    }
    makeVersion4InWal(earlier, T);
    for (int start = 0; start < 2; ++start) {
        auto mine = StudyDatabase::openBeside(dataFile, "laptop");
        EXPECT_EQ(mine->answerCount(), 5) << start;
    }
    EXPECT_FALSE(std::filesystem::exists(earlier));
    const std::string aside = StudyDatabase::folderBeside(dataFile) + "/laptop-earlier-1.sqlite";
    EXPECT_EQ(RawSqlite(aside).value("SELECT count(*) FROM answers"), "4");
    EXPECT_EQ(StudyDatabase::othersBeside(dataFile, "laptop"), std::vector<std::string>{aside});
}

TEST_F(MigrationTest, ALaterLayoutIsRefusedUntouched)
{
    {
        // Marked, as every later Tavorin marks its databases.
        RawSqlite db(path);
        db.exec("CREATE TABLE items(id INTEGER PRIMARY KEY, future BLOB);"
                "CREATE TABLE answers(id INTEGER PRIMARY KEY);"
                "INSERT INTO items VALUES(1, x'00');"
                "PRAGMA application_id = " + std::to_string(StudyDatabase::ApplicationId) + ";"
                "PRAGMA user_version = " + std::to_string(StudyDatabase::SchemaVersion + 1) + ";");
    }
    const std::string before = support::readBytes(path);
    try {
        open();
        FAIL() << "a later layout was opened";
    } catch (const StudyError& error) {
        EXPECT_EQ(error.kind(), StudyError::Kind::TooNew);
        EXPECT_EQ(error.message(), "学習記録はこの版より新しい Tavorin で作られたため、使えません。練習は記録せずに続けます。");
    }
    EXPECT_EQ(support::readBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

} // namespace
