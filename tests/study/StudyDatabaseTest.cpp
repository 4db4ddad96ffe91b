// The database's own behaviour: schedules kept with their forms, the
// history, and the queries the drill and the chart make.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "StudyFixture.h"

using namespace study;

namespace {

using StudyDatabaseTest = StudyFixture;

std::string pragma(const std::string& path, const char* name)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, (std::string("PRAGMA ") + name).c_str(), -1, &statement, nullptr);
    std::string value;
    if (sqlite3_step(statement) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

TEST_F(StudyDatabaseTest, LivesBesideTheTableUnderItsOwnName)
{
    EXPECT_EQ(StudyDatabase::pathBeside("/home/a/verbs/esp_verb.dat"), "/home/a/verbs/esp_verb.study.sqlite");
    EXPECT_EQ(StudyDatabase::pathBeside("esp_verb.dat"), "esp_verb.study.sqlite");
}

TEST_F(StudyDatabaseTest, ANewDatabaseHasTheCurrentLayoutInWalMode)
{
    auto db = open();
    EXPECT_EQ(pragma(path, "user_version"), std::to_string(StudyDatabase::SchemaVersion));
    EXPECT_EQ(pragma(path, "journal_mode"), "wal");
    EXPECT_TRUE(db->intact());
    EXPECT_EQ(db->answerCount(), 0);
}

TEST_F(StudyDatabaseTest, AnAnswerSchedulesTheItemAndJoinsTheHistory)
{
    const Item item{12, 6, 3};
    {
        auto db = open();
        const ItemState after = answer(*db, item, u"hablamos", Outcome::Right, T, u"hablamos");
        EXPECT_EQ(after.schedule.due, T + Schedule::Day);
        answer(*db, item, u"hablamos", Outcome::Right, T + Schedule::Day, u"hablamos");
    }
    auto db = open(); // what was committed is there after closing
    const std::optional<ItemState> state = db->state(item);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->answer, u"hablamos");
    EXPECT_EQ(state->schedule.sm2, (Sm2State{2, 270, 6}));
    EXPECT_EQ(state->schedule.due, T + 7 * Schedule::Day);
    const std::vector<HistoryEntry> history = db->history(0, INT64_MAX);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].item, item);
    EXPECT_EQ(history[0].at, T);
    EXPECT_EQ(history[0].quality, 5);
    EXPECT_EQ(history[1].typed, u"hablamos");
}

TEST_F(StudyDatabaseTest, AnEditedFormStartsTheScheduleAgainAndKeepsTheHistory)
{
    const Item item{3, 0, 0};
    auto db = open();
    answer(*db, item, u"ando", Outcome::Right, T);
    answer(*db, item, u"ando", Outcome::Right, T + Schedule::Day);
    EXPECT_FALSE(db->syncAnswer(item, u"ando"));
    EXPECT_EQ(db->state(item)->schedule.sm2.repetitions, 2);

    // Through recordAnswer: the answer counts as the new form's first.
    const ItemState edited = answer(*db, item, u"anduvo", Outcome::Right, T + 7 * Schedule::Day);
    EXPECT_EQ(edited.schedule.sm2, (Sm2State{1, 260, 1}));
    EXPECT_EQ(db->state(item)->answer, u"anduvo");

    // Through syncAnswer: the item has no schedule until answered again.
    answer(*db, {3, 0, 1}, u"andas", Outcome::Right, T);
    EXPECT_TRUE(db->syncAnswer(item, u"anda"));
    EXPECT_FALSE(db->state(item));
    EXPECT_EQ(db->scheduledForms(), (std::vector<ScheduledForms>{{3, std::uint64_t(1) << 1}}));
    EXPECT_FALSE(db->syncAnswer(item, u"anda"));
    EXPECT_EQ(db->answerCount(), 4);
}

TEST_F(StudyDatabaseTest, DueItemsComeOldestFirstInPagesAndRanges)
{
    auto db = open();
    // Right answers on days 0, -2, -1 and -2 again: due on days 1, -1, 0, -1.
    answer(*db, {5, 0, 1}, u"a", Outcome::Right, T);
    answer(*db, {9, 1, 2}, u"b", Outcome::Right, T - 2 * Schedule::Day);
    answer(*db, {2, 3, 4}, u"c", Outcome::Right, T - Schedule::Day);
    answer(*db, {4, 0, 0}, u"d", Outcome::Right, T - 2 * Schedule::Day);

    auto items = [](const std::vector<DueItem>& due) {
        std::vector<Item> out;
        for (const DueItem& d : due)
            out.push_back(d.item);
        return out;
    };
    // Day 1's item is not due yet; the two of day -1 in item order.
    EXPECT_EQ(items(db->dueItems(T, 10)), (std::vector<Item>{{4, 0, 0}, {9, 1, 2}, {2, 3, 4}}));
    const std::vector<DueItem> first = db->dueItems(T, 2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(items(db->dueItems(T, 2, first.back())), (std::vector<Item>{{2, 3, 4}}));
    EXPECT_EQ(items(db->dueItems(T, 10, std::nullopt, Item{3, 0, 0}.code(), Item{10, 0, 0}.code())),
        (std::vector<Item>{{4, 0, 0}, {9, 1, 2}}));
    EXPECT_EQ(items(db->dueItems(T + Schedule::Day, 10)).size(), 4u);

    auto bit = [](int form) { return std::uint64_t(1) << form; };
    EXPECT_EQ(db->scheduledForms(),
        (std::vector<ScheduledForms>{{2, bit(22)}, {4, bit(0)}, {5, bit(1)}, {9, bit(8)}}));
    EXPECT_EQ(db->scheduledForms(3, 5), (std::vector<ScheduledForms>{{4, bit(0)}, {5, bit(1)}}));
}

TEST_F(StudyDatabaseTest, DueCountsByDayInTheLearnersTimeZone)
{
    auto db = open();
    // T is 22:13 UTC, 07:13 the next day in Japan (+9 h).
    constexpr int Japan = 9 * 3600;
    answer(*db, {1, 0, 1}, u"a", Outcome::Right, T - 3 * Schedule::Day); // overdue: counted today
    answer(*db, {1, 0, 2}, u"b", Outcome::Right, T);                     // T + 1 day
    answer(*db, {1, 0, 3}, u"c", Outcome::Wrong, T);                     // in ten minutes
    answer(*db, {1, 0, 4}, u"d", Outcome::Right, T + 16 * 3600);         // 14:13 UTC, 23:13 in Japan
    EXPECT_EQ(db->dueByDay(T, 4, 0), (std::vector<int>{2, 1, 1, 0}));
    // In Japan the fourth falls due on the same local day as the second.
    EXPECT_EQ(db->dueByDay(T, 4, Japan), (std::vector<int>{2, 2, 0, 0}));
    EXPECT_EQ(db->dueByDay(T, 1, 0), (std::vector<int>{2}));
    EXPECT_TRUE(db->dueByDay(T, 0, 0).empty());
}

TEST_F(StudyDatabaseTest, ResultsByDayAndTense)
{
    auto db = open();
    constexpr std::int64_t Hour = 3600;
    const std::int64_t day = T / Schedule::Day; // T is 22:13 UTC
    answer(*db, {1, 0, 1}, u"a", Outcome::Right, T);
    answer(*db, {2, 0, 1}, u"b", Outcome::Wrong, T + Hour);        // 23:13, same day
    answer(*db, {3, 6, 1}, u"c", Outcome::AccentOnly, T + Hour);   // another tense
    answer(*db, {4, 0, 1}, u"d", Outcome::Right, T + 2 * Hour);    // 00:13, the next day
    answer(*db, {5, 0, 1}, u"e", Outcome::Right, T + 30 * Hour);   // beyond `to`

    const std::vector<DayResults> utc = db->resultsByDay(T, T + 30 * Hour, 0);
    ASSERT_EQ(utc.size(), 3u);
    EXPECT_EQ(utc[0].day, day);
    EXPECT_EQ(utc[0].tense, 0);
    EXPECT_EQ(utc[0].right, 1);
    EXPECT_EQ(utc[0].wrong, 1);
    EXPECT_EQ(utc[1].day, day);
    EXPECT_EQ(utc[1].tense, 6);
    EXPECT_EQ(utc[1].accentOnly, 1);
    EXPECT_EQ(utc[2].day, day + 1);
    EXPECT_EQ(utc[2].right, 1);

    // Two hours west, all four fall on one day.
    const std::vector<DayResults> west = db->resultsByDay(T, T + 30 * Hour, -2 * 3600);
    ASSERT_EQ(west.size(), 2u);
    EXPECT_EQ(west[0].right + west[0].wrong, 3);
}

} // namespace
