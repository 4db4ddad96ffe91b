// Which questions a drill asks, in what order, and what it records.

#include <map>
#include <set>

#include <gtest/gtest.h>

#include "RawSqlite.h"
#include "StudyFixture.h"
#include "study/Drill.h"

using namespace study;

namespace {

constexpr std::uint64_t AllForms = (std::uint64_t(1) << Item::FormsPerVerb) - 1 - (std::uint64_t(1) << 42);

class DrillTest : public StudyFixture {
protected:
    std::unique_ptr<StudyDatabase> db = open();
    // The table: every form of records 1..verbCount filled as "rN-K", the
    // imperative's first person empty, except where `forms` says otherwise.
    int verbCount = 5;
    std::map<std::int64_t, std::u16string> edited;

    std::u16string form(const Item& item) const
    {
        const auto found = edited.find(item.code());
        if (found != edited.end())
            return found->second;
        if (!item.valid())
            return u"";
        std::u16string text = u"r";
        for (char c : std::to_string(item.record) + "-" + std::to_string(item.form()))
            text += static_cast<char16_t>(c);
        return text;
    }

    std::vector<DrillVerb> verbs() const
    {
        std::vector<DrillVerb> out;
        for (int r = verbCount; r >= 1; --r) // any order will do
            out.push_back({r, AllForms});
        return out;
    }

    Drill drill(const DrillChoice& choice, StudyDatabase* database)
    {
        return Drill(database, verbs(), choice, [this](const Item& item) { return form(item); });
    }
    Drill drill(const DrillChoice& choice) { return drill(choice, db.get()); }

    // Runs the whole drill, answering every question right at `at`.
    std::vector<Item> run(Drill& d, std::int64_t at = T)
    {
        std::vector<Item> asked;
        while (std::optional<Question> q = d.next(at)) {
            asked.push_back(q->item);
            d.answer(q->form, at);
        }
        return asked;
    }

    void schedule(const Item& item, Outcome outcome, std::int64_t at)
    {
        answer(*db, item, form(item), outcome, at);
    }
};

DrillChoice presentOnly(int questions)
{
    DrillChoice choice;
    choice.tenses = 1;
    choice.questions = questions;
    return choice;
}

TEST_F(DrillTest, DueItemsOldestFirstThenNewOnesInRecordOrder)
{
    schedule({4, 0, 2}, Outcome::Right, T - 3 * Day); // due T - 2 days
    schedule({2, 0, 5}, Outcome::Right, T - 2 * Day); // due T - 1 day
    schedule({1, 0, 1}, Outcome::Right, T);                     // not due
    Drill d = drill(presentOnly(6));
    std::vector<bool> due;
    std::vector<Item> asked;
    while (std::optional<Question> q = d.next(T)) {
        asked.push_back(q->item);
        due.push_back(q->due);
        EXPECT_EQ(q->form, form(q->item));
        d.answer(q->form, T);
    }
    EXPECT_EQ(asked, (std::vector<Item>{{4, 0, 2}, {2, 0, 5}, {1, 0, 0}, {1, 0, 2}, {1, 0, 3}, {1, 0, 4}}));
    EXPECT_EQ(due, (std::vector<bool>{true, true, false, false, false, false}));
    EXPECT_EQ(d.asked(), 6);
    EXPECT_EQ(db->answerCount(), 3 + 6);
}

TEST_F(DrillTest, AsksOnlyTheChosenTensesPersonsAndFilledForms)
{
    verbCount = 1;
    edited[Item{1, 7, 3}.code()] = u""; // a blank on the card
    DrillChoice choice;
    choice.tenses = 1u << 7 | 1u << 2; // the imperative and the future
    choice.vosotros = false;
    choice.questions = 100;
    Drill d = Drill(db.get(), {{1, AllForms & ~(std::uint64_t(1) << Item{1, 7, 3}.form())}}, choice,
        [this](const Item& item) { return form(item); });
    const std::vector<Item> asked = run(d);
    EXPECT_EQ(asked, (std::vector<Item>{{1, 2, 0}, {1, 2, 1}, {1, 2, 2}, {1, 2, 3}, {1, 2, 5}, {1, 7, 1}, {1, 7, 2},
                         {1, 7, 5}}));
}

TEST_F(DrillTest, VerbsByRangeByLastAddedOrDueOnly)
{
    verbCount = 40;
    schedule({3, 0, 1}, Outcome::Right, T - 2 * Day);
    schedule({38, 0, 1}, Outcome::Right, T - 2 * Day);
    struct Row {
        const char* name;
        DrillChoice::Verbs verbs;
        std::vector<Item> expected;
    };
    const Row rows[] = {
        {"range", DrillChoice::Verbs::Range, {{3, 0, 1}, {2, 0, 0}, {2, 0, 1}}},
        {"last added", DrillChoice::Verbs::LastAdded, {{38, 0, 1}, {38, 0, 0}, {38, 0, 2}}},
        {"due", DrillChoice::Verbs::Due, {{3, 0, 1}, {38, 0, 1}}},
        {"all", DrillChoice::Verbs::All, {{3, 0, 1}, {38, 0, 1}, {1, 0, 0}}},
    };
    for (const Row& row : rows) {
        DrillChoice choice = presentOnly(3);
        choice.verbs = row.verbs;
        choice.firstRecord = 2;
        choice.lastRecord = 4;
        choice.lastAdded = 3; // records 38, 39, 40
        Drill d = drill(choice);
        std::vector<Item> asked;
        while (std::optional<Question> q = d.next(T))
            asked.push_back(q->item); // not answered: nothing changes between rows
        EXPECT_EQ(asked, row.expected) << row.name;
    }
}

TEST_F(DrillTest, ShuffledNewItemsFollowTheSeedAndNeverRepeat)
{
    verbCount = 30;
    auto order = [&](std::uint64_t seed) {
        DrillChoice choice;
        choice.questions = 200;
        choice.shuffleNew = true;
        choice.seed = seed;
        Drill d = drill(choice, nullptr);
        std::vector<Item> asked;
        while (std::optional<Question> q = d.next(T))
            asked.push_back(q->item);
        return asked;
    };
    const std::vector<Item> a = order(7);
    ASSERT_EQ(a.size(), 200u);
    EXPECT_EQ(order(7), a);
    EXPECT_NE(order(8), a);
    std::set<std::int64_t> distinct;
    std::set<int> records;
    for (const Item& item : a) {
        distinct.insert(item.code());
        records.insert(item.record);
    }
    EXPECT_EQ(distinct.size(), a.size());
    EXPECT_GT(records.size(), 20u); // spread over the table, not its first verbs
}

TEST_F(DrillTest, ShuffledNewItemsLeaveOutScheduledOnes)
{
    // Every present-tense form scheduled (not yet due) but those of one
    // verb: most draws land on scheduled items and must be drawn again.
    verbCount = 100;
    for (int r = 1; r <= verbCount; ++r)
        if (r != 37)
            for (int p = 0; p < Item::Persons; ++p)
                schedule({r, 0, p}, Outcome::Right, T);
    DrillChoice choice = presentOnly(100);
    choice.shuffleNew = true;
    for (std::uint64_t seed : {1, 2, 3}) {
        choice.seed = seed;
        Drill d = drill(choice);
        std::set<std::int64_t> asked;
        while (std::optional<Question> q = d.next(T)) {
            EXPECT_EQ(q->item.record, 37);
            EXPECT_FALSE(q->due);
            asked.insert(q->item.code());
        }
        EXPECT_EQ(asked.size(), 6u) << "seed " << seed;
    }
}

TEST_F(DrillTest, AnItemEditedOnTheCardIsNewAgain)
{
    schedule({2, 0, 1}, Outcome::Right, T - 3 * Day);
    schedule({2, 0, 2}, Outcome::Right, T - 3 * Day);
    edited[Item{2, 0, 1}.code()] = u"corrected";
    DrillChoice choice = presentOnly(3);
    choice.verbs = DrillChoice::Verbs::Range;
    choice.firstRecord = choice.lastRecord = 2;
    Drill d = drill(choice);
    std::optional<Question> q = d.next(T);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->item, (Item{2, 0, 2}));
    EXPECT_TRUE(q->due);
    d.answer(q->form, T);
    q = d.next(T); // the edited one comes with the new items, in record order
    ASSERT_TRUE(q);
    EXPECT_EQ(q->item, (Item{2, 0, 0}));
    q = d.next(T);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->item, (Item{2, 0, 1}));
    EXPECT_FALSE(q->due);
    EXPECT_EQ(q->form, u"corrected");
    const AnswerResult result = d.answer(u"corrected", T);
    EXPECT_EQ(result.outcome, Outcome::Right);
    EXPECT_EQ(db->state({2, 0, 1})->answer, u"corrected");
    EXPECT_EQ(db->state({2, 0, 1})->memory.reps, 1);
}

TEST_F(DrillTest, JudgesCountsByTenseAndSchedulesByTheAccentSetting)
{
    for (const bool accentCountsAsRight : {true, false}) {
        db = nullptr;
        std::filesystem::remove(path);
        db = open();
        DrillChoice choice;
        choice.tenses = 1 | 1u << 6;
        choice.questions = 3;
        choice.accentCountsAsRight = accentCountsAsRight;
        choice.verbs = DrillChoice::Verbs::Range;
        choice.firstRecord = choice.lastRecord = 1;
        edited[Item{1, 0, 0}.code()] = u"hablo";
        edited[Item{1, 0, 1}.code()] = u"hablás";
        edited[Item{1, 0, 2}.code()] = u"habla";
        Drill d = drill(choice);
        d.next(T);
        EXPECT_EQ(d.answer(u"hablo", T).countedRight, true);
        d.next(T);
        const AnswerResult accent = d.answer(u"hablas", T);
        EXPECT_EQ(accent.outcome, Outcome::AccentOnly);
        EXPECT_EQ(accent.countedRight, accentCountsAsRight);
        EXPECT_EQ(accent.form, u"hablás");
        d.next(T);
        EXPECT_EQ(d.answer(u"hablan", T).outcome, Outcome::Wrong);
        EXPECT_FALSE(d.next(T));

        const Tally present = d.summary().tenses[0];
        EXPECT_EQ(present.right, 1);
        EXPECT_EQ(present.accentOnly, 1);
        EXPECT_EQ(present.wrong, 1);
        EXPECT_EQ(d.summary().total().total(), 3);
        // Hard when an accent slip counts as right, else Again.
        EXPECT_EQ(db->state({1, 0, 1})->memory, Fsrs().review({}, accentCountsAsRight ? Grade::Hard : Grade::Again, T));
        EXPECT_EQ(db->history(0, INT64_MAX)[1].grade, accentCountsAsRight ? Grade::Hard : Grade::Again);
    }
}

TEST_F(DrillTest, WithoutADatabaseItAsksNewItemsAndRecordsNothing)
{
    schedule({1, 0, 1}, Outcome::Right, T - 3 * Day);
    Drill d = drill(presentOnly(3), nullptr);
    EXPECT_FALSE(d.recording());
    EXPECT_EQ(run(d), (std::vector<Item>{{1, 0, 0}, {1, 0, 1}, {1, 0, 2}}));
    EXPECT_FALSE(d.recordingError());
    EXPECT_EQ(db->answerCount(), 1);
}

TEST_F(DrillTest, GoesOnWithoutRecordingOnceTheDatabaseFails)
{
    Drill d = drill(presentOnly(4));
    ASSERT_TRUE(d.next(T));
    EXPECT_FALSE(d.answer(u"r1-0", T).recordingFailed);

    RawSqlite other(path);
    other.exec("BEGIN IMMEDIATE");
    ASSERT_TRUE(d.next(T));
    const AnswerResult failed = d.answer(u"r1-1", T);
    ASSERT_TRUE(failed.recordingFailed);
    EXPECT_EQ(failed.recordingFailed->kind(), StudyError::Kind::Busy);
    EXPECT_EQ(failed.outcome, Outcome::Right);
    EXPECT_FALSE(d.recording());
    other.exec("ROLLBACK");

    ASSERT_TRUE(d.next(T));
    EXPECT_FALSE(d.answer(u"r1-2", T).recordingFailed); // told once
    ASSERT_TRUE(d.next(T));
    EXPECT_FALSE(d.next(T));
    EXPECT_EQ(d.recordingError()->kind(), StudyError::Kind::Busy);
    EXPECT_EQ(d.summary().total().right, 3);
    EXPECT_EQ(db->answerCount(), 1);
}

} // namespace
