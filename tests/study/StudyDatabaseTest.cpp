// The database's own behaviour: schedules kept with their forms, the
// history, and the queries the drill and the chart make.

#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "RawSqlite.h"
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

TEST_F(StudyDatabaseTest, EachMachineHasItsOwnFileInAFolderBesideTheTable)
{
    EXPECT_EQ(StudyDatabase::pathBeside("/home/a/verbs/esp_verb.dat", "laptop"),
        "/home/a/verbs/esp_verb.study/laptop.sqlite");
    EXPECT_EQ(StudyDatabase::pathBeside("esp_verb.dat", "a0_Z-9"), "esp_verb.study/a0_Z-9.sqlite");
    EXPECT_EQ(StudyDatabase::earlierPathBeside("/home/a/verbs/esp_verb.dat"), "/home/a/verbs/esp_verb.study.sqlite");
    for (const char* machine : {"", "../x", "a/b", "a.b", "é"})
        EXPECT_THROW(StudyDatabase::pathBeside("esp_verb.dat", machine), std::invalid_argument) << machine;
}

// Between transactions the file alone is the whole database: no WAL, and
// no journal left beside it once closed.
TEST_F(StudyDatabaseTest, ANewDatabaseHasTheCurrentLayoutInRollbackJournalMode)
{
    auto db = open();
    answer(*db, {1, 0, 0}, u"hablo", Outcome::Right, T);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
    EXPECT_EQ(pragma(path, "user_version"), std::to_string(StudyDatabase::SchemaVersion));
    EXPECT_EQ(pragma(path, "journal_mode"), "delete");
    EXPECT_TRUE(db->intact());
    EXPECT_EQ(db->answerCount(), 1);
    // What a synchroniser copies now, the file alone, has the answer.
    EXPECT_EQ(RawSqlite(path, SQLITE_OPEN_READONLY).value("SELECT count(*) FROM answers"), "1");
}

TEST_F(StudyDatabaseTest, AnAnswerSchedulesTheItemAndJoinsTheHistory)
{
    const Item item{12, 6, 3};
    {
        auto db = open();
        const ItemState after = answer(*db, item, u"hablamos", Outcome::Right, T, u"hablamos");
        EXPECT_EQ(after.memory, Fsrs().review({}, Grade::Good, T));
        EXPECT_EQ(after.firstAnswered, T);
        db->recordAnswer(
            {item, u"hablamos", u"hablamo", Outcome::AccentOnly, Grade::Hard, Mistake::AccentOnly, T + Day});
    }
    auto db = open(); // what was committed is there after closing
    const std::optional<ItemState> state = db->state(item);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->answer, u"hablamos");
    const Review reviews[] = {{Grade::Good, T}, {Grade::Hard, T + Day}};
    EXPECT_EQ(state->memory, Fsrs().replay(reviews));
    EXPECT_EQ(state->memory.reps, 2);
    EXPECT_EQ(state->firstAnswered, T);
    const std::vector<HistoryEntry> history = db->history(0, INT64_MAX);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].item, item);
    EXPECT_EQ(history[0].at, T);
    EXPECT_EQ(history[0].grade, Grade::Good);
    EXPECT_EQ(history[0].mistake, Mistake::None);
    EXPECT_EQ(history[1].typed, u"hablamo");
    EXPECT_EQ(history[1].outcome, Outcome::AccentOnly);
    EXPECT_EQ(history[1].grade, Grade::Hard);
    EXPECT_EQ(history[1].mistake, Mistake::AccentOnly);
}

TEST_F(StudyDatabaseTest, AnEditedFormStartsTheScheduleAgainAndKeepsTheHistory)
{
    const Item item{3, 0, 0};
    auto db = open();
    answer(*db, item, u"ando", Outcome::Right, T);
    answer(*db, item, u"ando", Outcome::Right, T + Day);
    EXPECT_FALSE(db->syncAnswer(item, u"ando"));
    EXPECT_EQ(db->state(item)->memory.reps, 2);

    // Through recordAnswer: the answer counts as the new form's first, and
    // the item is new again from then on.
    const ItemState edited = answer(*db, item, u"anduvo", Outcome::Right, T + 7 * Day);
    EXPECT_EQ(edited.memory, Fsrs().review({}, Grade::Good, T + 7 * Day));
    EXPECT_EQ(db->state(item)->answer, u"anduvo");
    EXPECT_EQ(db->state(item)->firstAnswered, T + 7 * Day);
    EXPECT_EQ(db->newItemsSince(T + 7 * Day), 1);
    const std::vector<std::vector<Review>> histories = db->reviewHistories();
    ASSERT_EQ(histories.size(), 1u);
    EXPECT_EQ(histories[0].size(), 1u) << "the old form's answers are not the new schedule's";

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
    // Right answers on days 0, -2, -1 and -2 again, each due again at its
    // next learning step, minutes later.
    answer(*db, {5, 0, 1}, u"a", Outcome::Right, T);
    answer(*db, {9, 1, 2}, u"b", Outcome::Right, T - 2 * Day);
    answer(*db, {2, 3, 4}, u"c", Outcome::Right, T - Day);
    answer(*db, {4, 0, 0}, u"d", Outcome::Right, T - 2 * Day);

    auto items = [](const std::vector<DueItem>& due) {
        std::vector<Item> out;
        for (const DueItem& d : due)
            out.push_back(d.item);
        return out;
    };
    // The one of day 0 is not due yet; the two of day -2 in item order.
    EXPECT_EQ(items(db->dueItems(T, 10)), (std::vector<Item>{{4, 0, 0}, {9, 1, 2}, {2, 3, 4}}));
    const std::vector<DueItem> first = db->dueItems(T, 2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(items(db->dueItems(T, 2, first.back())), (std::vector<Item>{{2, 3, 4}}));
    EXPECT_EQ(items(db->dueItems(T, 10, std::nullopt, Item{3, 0, 0}.code(), Item{10, 0, 0}.code())),
        (std::vector<Item>{{4, 0, 0}, {9, 1, 2}}));
    EXPECT_EQ(items(db->dueItems(T + Day, 10)).size(), 4u);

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
    // A wrong answer to a new item brings it back at the first learning
    // step, a minute later.
    FsrsParameters parameters;
    parameters.learningSteps = {1, 10};
    db->setParameters(parameters);
    answer(*db, {1, 0, 1}, u"a", Outcome::Wrong, T - 3 * Day);        // overdue: counted today
    answer(*db, {1, 0, 2}, u"b", Outcome::Wrong, T + Day);            // 22:14 UTC, 07:14 in Japan
    answer(*db, {1, 0, 3}, u"c", Outcome::Wrong, T);                  // today either way
    answer(*db, {1, 0, 4}, u"d", Outcome::Wrong, T + 16 * 3600);      // 14:14 UTC, 23:14 in Japan
    answer(*db, {1, 0, 5}, u"e", Outcome::Wrong, T + 2 * Day + 7200); // 00:14 UTC, 09:14 in Japan
    EXPECT_EQ(db->dueByDay(T, 4, 0), (std::vector<int>{2, 2, 0, 1}));
    // In Japan the fourth falls due on the local day of T, the fifth a day
    // sooner than in UTC.
    EXPECT_EQ(db->dueByDay(T, 4, Japan), (std::vector<int>{3, 1, 1, 0}));
    EXPECT_EQ(db->dueByDay(T, 1, 0), (std::vector<int>{2}));
    EXPECT_TRUE(db->dueByDay(T, 0, 0).empty());
}

// Today's count, every item due by the end of the day, is the same whether
// the items due later or those due by then are the ones stepped over: a
// table of how many are due by the end of today and how many after, about
// the half where the count changes sides, and the days after the same.
TEST_F(StudyDatabaseTest, TodaysDueCountIsTheSameCountedFromEitherSide)
{
    struct Case {
        int dueByTonight;
        int dueLater;
    };
    const Case cases[] = {{0, 0}, {4, 0}, {0, 4}, {9, 1}, {1, 9}, {5, 5}, {6, 5}, {5, 6}, {1, 0}, {0, 1}};
    constexpr int Japan = 9 * 3600;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dueByTonight) + " due by tonight, " + std::to_string(c.dueLater) + " later");
        std::filesystem::remove(path);
        auto db = open();
        for (int n = 0; n < c.dueByTonight + c.dueLater; ++n)
            answer(*db, {1 + n, 0, 0}, u"a", Outcome::Right, T);
        {
            // Due times set as the cases want them: the overdue ones days
            // back, the others over the next days, one on each side of a
            // day's end in both zones.
            RawSqlite raw(path);
            for (int n = 0; n < c.dueByTonight + c.dueLater; ++n) {
                const std::int64_t due = n < c.dueByTonight ? T - (n % 3) * Day - 1 : T + (1 + n % 4) * Day + n;
                raw.exec("UPDATE items SET due = " + std::to_string(due) + " WHERE id = "
                         + std::to_string(Item{1 + n, 0, 0}.code()));
            }
        }
        for (const int offset : {0, Japan, -5 * 3600}) {
            SCOPED_TRACE("offset " + std::to_string(offset));
            // The old count, a range per day, straight from the rows.
            const std::int64_t today = (T + offset) / Day;
            auto start = [&](std::int64_t day) { return std::to_string(day * Day - offset); };
            RawSqlite raw(path);
            std::vector<int> expected;
            expected.push_back(std::stoi(raw.value("SELECT count(*) FROM items WHERE due < " + start(today + 1))));
            for (int d = 1; d < 6; ++d)
                expected.push_back(std::stoi(raw.value("SELECT count(*) FROM items WHERE due >= " + start(today + d)
                                                       + " AND due < " + start(today + d + 1))));
            EXPECT_EQ(db->dueByDay(T, 6, offset), expected);
        }
    }
}

TEST_F(StudyDatabaseTest, ResultsByDayAndTense)
{
    auto db = open();
    constexpr std::int64_t Hour = 3600;
    const std::int64_t day = T / Day; // T is 22:13 UTC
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

TEST_F(StudyDatabaseTest, NewItemsAreCountedFromTheirSchedulesFirstAnswer)
{
    auto db = open();
    answer(*db, {1, 0, 1}, u"a", Outcome::Right, T - Day);
    answer(*db, {1, 0, 1}, u"a", Outcome::Right, T + 120); // not new any more
    answer(*db, {2, 0, 1}, u"b", Outcome::Wrong, T);
    answer(*db, {3, 0, 1}, u"c", Outcome::Right, T + 60);
    EXPECT_EQ(db->newItemsSince(T - Day), 3);
    EXPECT_EQ(db->newItemsSince(T), 2);
    EXPECT_EQ(db->newItemsSince(T + 1), 1);
    EXPECT_EQ(db->newItemsSince(T + 61), 0);
    // A dropped schedule is no item; answered again, it is new again.
    EXPECT_TRUE(db->syncAnswer({1, 0, 1}, u"edited"));
    EXPECT_EQ(db->newItemsSince(T - Day), 2);
    answer(*db, {1, 0, 1}, u"edited", Outcome::Right, T + 180);
    EXPECT_EQ(db->newItemsSince(T + 61), 1);
}

TEST_F(StudyDatabaseTest, WeakItemsAreThoseWithTheClassAmongTheirLastThreeAnswers)
{
    auto db = open();
    struct Given {
        Item item;
        Mistake mistake;
        std::int64_t at;
    };
    const Item a{1, 0, 1}, b{2, 0, 1}, c{3, 0, 1}, d{4, 0, 1}, e{5, 0, 1}, g{6, 0, 1};
    const Given answers[] = {
        {a, Mistake::Stem, T}, {a, Mistake::None, T + 100}, {a, Mistake::None, T + 200},
        // Three right answers since: no longer weak.
        {b, Mistake::Stem, T + 10}, {b, Mistake::None, T + 300}, {b, Mistake::None, T + 400},
        {b, Mistake::None, T + 500},
        {c, Mistake::Ending, T + 20},
        {d, Mistake::Stem, T - 2 * Day}, // before `since`
        {e, Mistake::Stem, T + 30}, {e, Mistake::Stem, T + 40},
        {g, Mistake::Stem, T + 50}, {g, Mistake::None, T + 600}, {g, Mistake::None, T + 700},
    };
    for (const Given& given : answers)
        answer(*db, given.item, u"forma", given.mistake == Mistake::None ? Outcome::Right : Outcome::Wrong, given.at,
            u"x", given.mistake);

    struct Row {
        const char* name;
        Mistake kind;
        std::int64_t since;
        int limit;
        std::int64_t firstCode;
        std::int64_t endCode;
        std::vector<Item> expected;
    };
    const Row rows[] = {
        {"most recent first", Mistake::Stem, T - Day, 10, 0, INT64_MAX, {g, e, a}},
        {"at most limit", Mistake::Stem, T - Day, 2, 0, INT64_MAX, {g, e}},
        {"none asked", Mistake::Stem, T - Day, 0, 0, INT64_MAX, {}},
        {"since", Mistake::Stem, T + 40, 10, 0, INT64_MAX, {g, e}},
        {"in a range of codes", Mistake::Stem, T - Day, 10, e.code(), g.code(), {e}},
        {"another class", Mistake::Ending, T - Day, 10, 0, INT64_MAX, {c}},
        {"long ago too", Mistake::Stem, 0, 10, 0, INT64_MAX, {g, e, a, d}},
        {"a class not made", Mistake::Tense, 0, 10, 0, INT64_MAX, {}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(db->weakItems(row.kind, row.since, row.limit, row.firstCode, row.endCode), row.expected)
            << row.name;
}

TEST_F(StudyDatabaseTest, MistakesByDayInTheLearnersTimeZone)
{
    auto db = open();
    constexpr std::int64_t Hour = 3600;
    const std::int64_t day = T / Day; // T is 22:13 UTC
    answer(*db, {1, 0, 1}, u"a", Outcome::Right, T);
    answer(*db, {2, 0, 1}, u"b", Outcome::Wrong, T + Hour, u"x", Mistake::Stem);     // 23:13
    answer(*db, {3, 0, 1}, u"c", Outcome::Wrong, T + Hour, u"x", Mistake::Stem);
    answer(*db, {4, 0, 1}, u"d", Outcome::AccentOnly, T + 2 * Hour);                 // 00:13, the next day
    answer(*db, {5, 0, 1}, u"e", Outcome::Wrong, T + 3 * Hour, u"x", Mistake::Person);
    answer(*db, {6, 0, 1}, u"f", Outcome::Wrong, T + 30 * Hour, u"x", Mistake::Tense); // beyond `to`

    auto counts = [](std::initializer_list<std::pair<Mistake, int>> given) {
        std::array<int, MistakeCount> out{};
        for (const auto& [mistake, count] : given)
            out[static_cast<std::size_t>(mistake)] = count;
        return out;
    };
    EXPECT_EQ(db->mistakesByDay(T, T + 30 * Hour, 0),
        (std::vector<DayMistakes>{{day, counts({{Mistake::None, 1}, {Mistake::Stem, 2}})},
            {day + 1, counts({{Mistake::AccentOnly, 1}, {Mistake::Person, 1}})}}));
    // Three hours west, all five fall on one day.
    EXPECT_EQ(db->mistakesByDay(T, T + 30 * Hour, -3 * 3600),
        (std::vector<DayMistakes>{{day, counts({{Mistake::None, 1}, {Mistake::Stem, 2}, {Mistake::AccentOnly, 1},
                                            {Mistake::Person, 1}})}}));
    EXPECT_TRUE(db->mistakesByDay(T + 4 * Hour, T + 30 * Hour, 0).empty());
}

// New parameters schedule the answers from then on; rescheduleAll gives
// every item the state its answers make with them.
TEST_F(StudyDatabaseTest, NewParametersScheduleLaterAnswersAndRescheduleAll)
{
    auto db = open();
    const Item first{1, 0, 1}, second{2, 3, 4}, edited{3, 0, 0};
    answer(*db, second, u"b", Outcome::Right, T);
    answer(*db, first, u"a", Outcome::Right, T);
    answer(*db, first, u"a", Outcome::Right, T + Day);
    answer(*db, second, u"b", Outcome::Wrong, T + 2 * Day);
    answer(*db, first, u"a", Outcome::Right, T + 5 * Day);
    answer(*db, edited, u"old", Outcome::Wrong, T);
    answer(*db, edited, u"new", Outcome::Right, T + Day);
    const std::vector<Review> firstReviews{{Grade::Good, T}, {Grade::Good, T + Day}, {Grade::Good, T + 5 * Day}};
    const std::vector<Review> secondReviews{{Grade::Good, T}, {Grade::Again, T + 2 * Day}};
    const std::vector<Review> editedReviews{{Grade::Good, T + Day}}; // the new form's only
    auto plain = [](const std::vector<std::vector<Review>>& histories) {
        std::vector<std::vector<std::pair<Grade, std::int64_t>>> out;
        for (const std::vector<Review>& reviews : histories) {
            out.emplace_back();
            for (const Review& review : reviews)
                out.back().emplace_back(review.grade, review.at);
        }
        return out;
    };
    EXPECT_EQ(plain(db->reviewHistories()), plain({firstReviews, secondReviews, editedReviews}));
    EXPECT_EQ(db->state(first)->memory, Fsrs().replay(firstReviews));

    FsrsParameters changed;
    changed.desiredRetention = 0.8;
    changed.w[2] = 5; // a first Good's stability
    db->setParameters(changed);
    const Fsrs fsrs(changed);
    ASSERT_NE(fsrs.replay(firstReviews), Fsrs().replay(firstReviews)) << "the change must show";
    const MemoryState before = db->state(second)->memory;
    EXPECT_EQ(answer(*db, second, u"b", Outcome::Right, T + 6 * Day).memory,
        fsrs.review(before, Grade::Good, T + 6 * Day));
    EXPECT_EQ(db->state(first)->memory, Fsrs().replay(firstReviews)) << "not until rescheduled";

    db->rescheduleAll();
    std::vector<Review> secondNow = secondReviews;
    secondNow.push_back({Grade::Good, T + 6 * Day});
    EXPECT_EQ(db->state(first)->memory, fsrs.replay(firstReviews));
    EXPECT_EQ(db->state(second)->memory, fsrs.replay(secondNow));
    EXPECT_EQ(db->state(edited)->memory, fsrs.replay(editedReviews));
    EXPECT_EQ(db->answerCount(), 8);
    // The due items follow the new states.
    const std::int64_t due = db->state(first)->memory.due;
    std::vector<Item> dueThen;
    for (const DueItem& item : db->dueItems(due, 10))
        dueThen.push_back(item.item);
    EXPECT_NE(std::find(dueThen.begin(), dueThen.end(), first), dueThen.end());
}

TEST_F(StudyDatabaseTest, AnAnswerOutsideTheScalesIsRefusedUnrecorded)
{
    auto db = open();
    struct Row {
        const char* name;
        Item item;
        int grade;
        int mistake;
    };
    const Row rows[] = {
        {"no such item", {0, 0, 1}, 3, 0},
        {"grade below Again", {1, 0, 1}, 0, 0},
        {"grade above Easy", {1, 0, 1}, 5, 0},
        {"mistake class beyond Other", {1, 0, 1}, 1, MistakeCount},
        {"negative mistake class", {1, 0, 1}, 1, -1},
    };
    for (const Row& row : rows) {
        const Answer given{
            row.item, u"a", u"a", Outcome::Wrong, static_cast<Grade>(row.grade), static_cast<Mistake>(row.mistake), T};
        EXPECT_THROW(db->recordAnswer(given), std::invalid_argument) << row.name;
    }
    EXPECT_EQ(db->answerCount(), 0);
    EXPECT_FALSE(db->state({1, 0, 1}));
}

// A drill-only form's code lies beyond every stored form's: the database
// keeps it as it keeps any other, under its verb's row for such forms.
TEST_F(StudyDatabaseTest, DrillOnlyItemsAreKeptInTheirVerbsOwnRow)
{
    auto db = open();
    const Item last{Item::MaxRecord, Item::PluperfectSubjunctive, 5};
    const Item perfect{3, Item::Perfect, 1};
    const Item stored{3, 0, 1};
    ASSERT_GE(last.code(), std::int64_t(32768) * 48);
    answer(*db, last, u"hubieran comido", Outcome::Wrong, T, u"hubiera comido", Mistake::Person);
    answer(*db, perfect, u"has hablado", Outcome::Right, T + 1);
    answer(*db, stored, u"hablas", Outcome::Right, T + 2);

    EXPECT_EQ(db->state(last)->answer, u"hubieran comido");
    EXPECT_EQ(db->state(last)->memory, Fsrs().review({}, Grade::Again, T));
    EXPECT_EQ(db->history(0, INT64_MAX)[0].item, last);
    auto bit = [](const Item& item) { return std::uint64_t(1) << item.slot(); };
    EXPECT_EQ(db->scheduledForms(), (std::vector<ScheduledForms>{{3, bit(stored)}}));
    EXPECT_EQ(db->scheduledForms(Item::DrillOnlyRow, Item::DrillOnlyRow + Item::MaxRecord),
        (std::vector<ScheduledForms>{{3 + Item::DrillOnlyRow, bit(perfect)}, {last.row(), bit(last)}}));
    std::vector<Item> due;
    for (const DueItem& item : db->dueItems(T + Day, 10))
        due.push_back(item.item);
    EXPECT_EQ(due, (std::vector<Item>{last, perfect, stored}));
    EXPECT_EQ(db->weakItems(Mistake::Person, 0, 10, Item{1, Item::Perfect, 0}.code()), (std::vector<Item>{last}));
    EXPECT_EQ(db->newItemsSince(T), 3);

    EXPECT_TRUE(db->syncAnswer(perfect, u"has hablada"));
    EXPECT_EQ(db->scheduledForms(Item::DrillOnlyRow, Item::DrillOnlyRow + Item::MaxRecord),
        (std::vector<ScheduledForms>{{last.row(), bit(last)}}));
    EXPECT_EQ(db->scheduledForms(), (std::vector<ScheduledForms>{{3, bit(stored)}}));
}

} // namespace
