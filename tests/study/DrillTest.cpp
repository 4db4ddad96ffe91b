// Which questions a drill asks, in what order, how it judges the modes,
// and what it records.

#include <algorithm>
#include <bit>
#include <climits>
#include <map>
#include <set>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "RawSqlite.h"
#include "StudyFixture.h"
#include "study/Drill.h"
#include "study/Time.h"

using namespace study;

namespace {

// One bit for each Item::form(), with bit 42 cleared: 7 * 6 + 0, the imperative's first person,
// which has no form. A verb offered with this mask can never be asked for it.
constexpr std::uint64_t AllForms = (std::uint64_t(1) << Item::FormsPerVerb) - 1 - (std::uint64_t(1) << 42);
// The drill-only tenses have a mask of their own, numbered from bit 0 again, and no form is cut
// out of it.
constexpr std::uint64_t AllDrillOnly = (std::uint64_t(1) << Item::FormsPerVerb) - 1;

// Puts a made-up verb table beside a real study database. The table is only verbCount, `edited`
// and form(), so a test shapes it by setting these before it builds a Drill; schedule() writes
// past answers straight into the database, and run() or questions() then plays the drill to its
// end, with or without answering.
class DrillTest : public StudyFixture {
protected:
    // Opened with the fixture, so each test starts with it ready. A test that needs an empty
    // database again for its next round resets this pointer, removes the file and opens anew, in
    // that order.
    std::unique_ptr<StudyDatabase> db = open();
    // The table: every form of records 1..verbCount filled as "rN-K" (K
    // Item::form(), drill-only ones too), the imperative's first person
    // empty, except where `edited` says otherwise.
    int verbCount = 5;
    // Keyed by Item::code(). An empty text here makes a blank on the card.
    std::map<std::int64_t, std::u16string> edited;
    // Counts every call of form(), those made by schedule() and by the tests' own checks included,
    // so it must be zeroed just before a measurement.
    int formReads = 0;

    std::u16string form(const Item& item)
    {
        ++formReads;
        // Overrides are looked up before anything else, so a test can change or blank any form.
        // The rest is built from the item: Item{2, 1, 1} has form 1 * 6 + 1 = 7 and reads "r2-7".
        // verbCount is not looked at, so a record past the table still gets a text and only the
        // verb list keeps it out of a drill.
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

    // Takes verbCount as it stands at the call, so a later change does not reach a Drill already
    // built.
    std::vector<DrillVerb> verbs() const
    {
        std::vector<DrillVerb> out;
        for (int r = verbCount; r >= 1; --r) // any order will do
            out.push_back({r, AllForms, AllDrillOnly});
        return out;
    }

    // The lambda reads the fixture when the drill asks for a form, so the Drill must not outlive
    // the fixture, and texts put into `edited` later are seen by it. A null database is allowed
    // and gives a drill that records nothing.
    Drill drill(const DrillChoice& choice, StudyDatabase* database, Drill::Classifier classify = {})
    {
        return Drill(database, verbs(), choice, [this](const Item& item) { return form(item); }, std::move(classify));
    }
    Drill drill(const DrillChoice& choice) { return drill(choice, db.get()); }

    // Runs the whole drill, answering every question right at `at`.
    std::vector<Question> run(Drill& d, std::int64_t at = T)
    {
        std::vector<Question> asked;
        while (std::optional<Question> q = d.next(at)) {
            asked.push_back(*q);
            // Each answer is given before the next question is asked for, so the drill has to keep
            // to its plan while its own answers change the schedule.
            d.answer(q->form, at);
        }
        return asked;
    }
    // The questions without answering them: nothing changes in the database.
    std::vector<Question> questions(Drill& d, std::int64_t at = T)
    {
        std::vector<Question> asked;
        // next() may be called again with the last question still open. Several tests rely on it
        // to run many drills over one unchanged database.
        while (std::optional<Question> q = d.next(at))
            asked.push_back(*q);
        return asked;
    }

    void schedule(const Item& item, Outcome outcome, std::int64_t at)
    {
        // The outcome is taken as given, not judged from the text. The text stored is the form as
        // it reads now, so a change to `edited` afterwards leaves the schedule with an answer the
        // card no longer has.
        answer(*db, item, form(item), outcome, at);
    }
};

DrillChoice presentOnly(int questions)
{
    DrillChoice choice;
    // Bit n stands for tense n, so 1 is tense 0 alone. The other settings keep their defaults.
    choice.tenses = 1;
    choice.questions = questions;
    return choice;
}

// Takes each question's leading item only. Where a question asks several persons, the others are
// in Question::items.
std::vector<Item> itemsOf(const std::vector<Question>& asked)
{
    std::vector<Item> items;
    for (const Question& q : asked)
        items.push_back(q.item);
    return items;
}

// A set forgets order and duplicates. Tests use it where the order is free, and compare sizes as
// well where an item asked twice must show.
std::set<std::int64_t> codes(const std::vector<Item>& items)
{
    std::set<std::int64_t> out;
    for (const Item& item : items)
        out.insert(item.code());
    return out;
}

// Counts neighbours of the same verb: a run of n questions on one verb gives n - 1, and an empty
// list gives 0.
int repeats(const std::vector<Item>& items)
{
    int count = 0;
    for (std::size_t i = 1; i < items.size(); ++i)
        count += items[i].record == items[i - 1].record;
    return count;
}

TEST_F(DrillTest, TheLongestDueComeFirstThenNewOnes)
{
    schedule({4, 0, 2}, Outcome::Right, T - 4 * Day); // due T - 3 days (SM-2: one day)
    schedule({2, 0, 5}, Outcome::Right, T - 3 * Day);
    schedule({3, 0, 1}, Outcome::Right, T - 2 * Day);
    schedule({1, 0, 1}, Outcome::Right, T);            // not due
    // Three items are due but only two questions are wanted, so the one due last, of verb 3, must
    // be dropped. The order of the two kept is left open.
    DrillChoice choice = presentOnly(2);
    Drill longest = drill(choice);
    const std::vector<Question> two = questions(longest);
    EXPECT_EQ(codes(itemsOf(two)), codes({{4, 0, 2}, {2, 0, 5}}));
    EXPECT_EQ(longest.planned(), 2);

    // Three due ones and five new ones. The drill above was not answered, so all three are still
    // due here.
    choice.questions = 8;
    Drill d = drill(choice);
    const std::vector<Question> asked = run(d);
    ASSERT_EQ(asked.size(), 8u);
    EXPECT_EQ(d.planned(), 8);
    EXPECT_EQ(d.asked(), 8);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].due, i < 3) << i;
        EXPECT_EQ(asked[i].form, form(asked[i].item));
        EXPECT_NE(asked[i].item, (Item{1, 0, 1})); // scheduled, not due, not new
    }
    EXPECT_EQ(codes({asked[0].item, asked[1].item, asked[2].item}), codes({{4, 0, 2}, {2, 0, 5}, {3, 0, 1}}));
    EXPECT_EQ(codes(itemsOf(asked)).size(), 8u);
    // Four answers from schedule() and eight from run(); questions that were only asked leave no
    // row.
    EXPECT_EQ(db->answerCount(), 4 + 8);

    // Today's reviews, however many asked for: the due ones, once each.
    schedule({5, 0, 3}, Outcome::Wrong, T - 4 * Day);
    // The wish for INT_MAX questions has to shrink to what is due, in planned() too.
    DrillChoice all = presentOnly(INT_MAX);
    all.verbs = DrillChoice::Verbs::Due;
    Drill reviews = drill(all);
    // Counted from the database, not written as a number: {5, 0, 3} may be one of the five new
    // items drawn above, and the total differs by one accordingly. Each set bit in a row of forms
    // is one scheduled item.
    std::size_t scheduled = 0;
    for (const ScheduledForms& verb : db->scheduledForms())
        scheduled += static_cast<std::size_t>(std::popcount(verb.forms));
    EXPECT_EQ(codes(itemsOf(questions(reviews, T + 40 * Day))).size(), scheduled);
    EXPECT_EQ(reviews.planned(), static_cast<int>(scheduled));
}

TEST_F(DrillTest, AsksOnlyTheChosenTensesPersonsAndFilledForms)
{
    verbCount = 1;
    edited[Item{1, 7, 3}.code()] = u""; // a blank on the card
    DrillChoice choice;
    choice.tenses = 1u << 7 | 1u << 2; // the imperative and the future
    choice.vosotros = false;
    choice.questions = 100;
    // The blank form is missing from the verb's mask as well as from its text, so the two sources
    // tell the drill the same.
    Drill d = Drill(db.get(), {{1, AllForms & ~(std::uint64_t(1) << Item{1, 7, 3}.form()), 0}}, choice,
        [this](const Item& item) { return form(item); });
    const std::vector<Item> asked = itemsOf(run(d));
    // Person 4 is vosotros and is left out. The future keeps 0, 1, 2, 3 and 5; the imperative
    // loses person 0, which it never has, and the blank 3, and keeps 1, 2 and 5. That makes 5 + 3
    // = 8 of the 100 wanted.
    EXPECT_EQ(codes(asked), codes({{1, 2, 0}, {1, 2, 1}, {1, 2, 2}, {1, 2, 3}, {1, 2, 5}, {1, 7, 1}, {1, 7, 2}, {1, 7, 5}}));
    EXPECT_EQ(asked.size(), 8u);
    EXPECT_EQ(d.planned(), 8);
}

TEST_F(DrillTest, VerbsByRangeByLastAddedOrDueOnly)
{
    verbCount = 40;
    schedule({3, 0, 1}, Outcome::Right, T - 2 * Day);
    schedule({38, 0, 1}, Outcome::Right, T - 2 * Day);
    struct Row {
        const char* name;
        DrillChoice::Verbs verbs;
        std::set<int> records; // those asked
        int due;
        int asked;
    };
    // Six questions are wanted each time. The range and the last added verbs each hold one due
    // item, so five new ones fill up and all three verbs must turn up; the due choice has two
    // items and stops there instead of adding new ones.
    const Row rows[] = {
        {"range", DrillChoice::Verbs::Range, {2, 3, 4}, 1, 6},
        {"last added", DrillChoice::Verbs::LastAdded, {38, 39, 40}, 1, 6},
        {"due", DrillChoice::Verbs::Due, {3, 38}, 2, 2},
    };
    for (const Row& row : rows) {
        DrillChoice choice = presentOnly(6);
        // The limits for every choice are set in each row, so the test also shows that only those
        // belonging to `verbs` count.
        choice.verbs = row.verbs;
        choice.firstRecord = 2;
        choice.lastRecord = 4;
        choice.lastAdded = 3; // records 38, 39, 40
        Drill d = drill(choice);
        const std::vector<Question> asked = questions(d); // not answered: nothing changes between rows
        std::set<int> records;
        int due = 0;
        for (const Question& q : asked) {
            records.insert(q.item.record);
            due += q.due;
        }
        EXPECT_EQ(records, row.records) << row.name;
        EXPECT_EQ(due, row.due) << row.name;
        EXPECT_EQ(static_cast<int>(asked.size()), row.asked) << row.name;
        EXPECT_TRUE(asked.front().due) << row.name;
    }
}

TEST_F(DrillTest, TheSameSeedAsksTheSameQuestionsAndNeverAnItemTwice)
{
    verbCount = 30;
    auto order = [&](std::uint64_t seed) {
        DrillChoice choice;
        choice.questions = 200;
        choice.seed = seed;
        // Without a database nothing is scheduled, so the seed is the only thing that can change
        // the order.
        Drill d = drill(choice, nullptr);
        return itemsOf(questions(d));
    };
    const std::vector<Item> a = order(7);
    ASSERT_EQ(a.size(), 200u);
    EXPECT_EQ(order(7), a);
    EXPECT_NE(order(8), a);
    std::set<int> records;
    for (const Item& item : a)
        records.insert(item.record);
    // As many codes as questions means no item came twice.
    EXPECT_EQ(codes(a).size(), a.size());
    EXPECT_GT(records.size(), 20u); // spread over the table, not its first verbs
}

// Over many seeded drills no verb comes twice in a row, but where nothing
// else is left to put between: then as rarely as can be.
TEST_F(DrillTest, NoVerbTwiceInARowUnlessNothingElseIsLeft)
{
    // `repeats` is the exact number expected for every seed, not an upper limit. Where `only` is
    // filled it replaces the table's verbs.
    struct Row {
        const char* name;
        int verbs;
        std::uint8_t tenses;
        int questions;
        std::vector<Item> due; // scheduled two days before
        std::vector<DrillVerb> only; // the verbs instead of every form of 1..verbs
        int repeats;
    };
    // Due items come before new ones, so new ones can't be used to part them. Three due of verb 1
    // and one of verb 2 can at best go 1 2 1 1, one repeat. In the last row six forms of verb 1
    // have one of verb 2 among them: 1 1 1 2 1 1 1 has four repeats, where a 2 at either end would
    // leave five.
    const Row rows[] = {
        {"two verbs", 2, 0xFF, 20, {}, {}, 0},
        {"three verbs, one tense", 3, 1, 17, {}, {}, 0},
        {"many verbs", 400, 0xFF, 20, {}, {}, 0},
        {"due of two verbs among five", 5, 1, 12, {{1, 0, 0}, {1, 0, 1}, {2, 0, 2}, {2, 0, 0}}, {}, 0},
        {"due mostly of one verb", 5, 1, 12, {{1, 0, 0}, {1, 0, 1}, {1, 0, 2}, {2, 0, 0}}, {}, 1},
        {"due of one verb, then others", 4, 1, 10, {{3, 0, 0}, {3, 0, 1}}, {}, 1},
        {"one verb", 1, 0xFF, 20, {}, {}, 19},
        {"one verb with one form beside another", 0, 1, 8, {}, {{1, 0x3F, 0}, {2, 0x01, 0}}, 4},
    };
    for (const Row& row : rows) {
        // The old connection is closed before its file is removed, and a new file is made, so that
        // one row's due items don't reach the next row.
        db = nullptr;
        std::filesystem::remove(path);
        db = open();
        verbCount = row.verbs;
        for (const Item& item : row.due)
            schedule(item, Outcome::Right, T - 2 * Day);
        for (std::uint64_t seed = 1; seed <= 40; ++seed) { // not answered: the database stays as it is
            DrillChoice choice;
            choice.tenses = row.tenses;
            choice.questions = row.questions;
            choice.seed = seed;
            std::vector<DrillVerb> chosen = row.only.empty() ? verbs() : row.only;
            Drill d(db.get(), chosen, choice, [this](const Item& item) { return form(item); });
            const std::vector<Question> asked = questions(d);
            // The last row has 6 + 1 = 7 forms, fewer than the 8 wanted. The 1000 is merely larger
            // than any count in the other rows, so there the wish itself stands.
            ASSERT_EQ(static_cast<int>(asked.size()), std::min(row.questions, row.only.empty() ? 1000 : 7)) << row.name;
            EXPECT_EQ(repeats(itemsOf(asked)), row.repeats) << row.name << " seed " << seed;
            // The due items must fill the first places whatever order they take among themselves.
            for (std::size_t i = 0; i < row.due.size(); ++i)
                EXPECT_TRUE(asked[i].due) << row.name << " seed " << seed;
        }
    }
}

TEST_F(DrillTest, ScheduledItemsAreLeftOutOfTheNewOnes)
{
    // Every present-tense form scheduled (not yet due) but those of one
    // verb: most draws land on scheduled items and must be drawn again.
    verbCount = 100;
    // Of 600 present-tense forms 594 get a schedule, which leaves the six persons of verb 37.
    for (int r = 1; r <= verbCount; ++r)
        if (r != 37)
            for (int p = 0; p < Item::Persons; ++p)
                schedule({r, 0, p}, Outcome::Right, T);
    DrillChoice choice = presentOnly(100);
    for (std::uint64_t seed : {1, 2, 3}) {
        choice.seed = seed;
        Drill d = drill(choice);
        std::set<std::int64_t> asked;
        // Besides finding the six, the drill must come to an end, although 100 were wanted and
        // nearly every draw hits a scheduled item.
        while (std::optional<Question> q = d.next(T)) {
            EXPECT_EQ(q->item.record, 37);
            EXPECT_FALSE(q->due);
            asked.insert(q->item.code());
        }
        // Drawing goes by the seed, so a few seeds are tried to show that the six are found
        // without a lucky order.
        EXPECT_EQ(asked.size(), 6u) << "seed " << seed;
    }
}

TEST_F(DrillTest, NewItemsStopAtTheDaysAllowance)
{
    // Two due, introduced days ago; three introduced today (not due yet).
    schedule({2, 0, 1}, Outcome::Right, T - 3 * Day);
    schedule({3, 0, 1}, Outcome::Right, T - 3 * Day);
    for (int p = 0; p < 3; ++p)
        schedule({4, 0, p}, Outcome::Right, T - 300); // due in minutes
    struct Row {
        const char* name;
        int newPerDay;
        std::int64_t startOfToday;
        bool database;
        int due;
        int fresh;
        bool capped;
    };
    // Ten questions less two due leave room for eight new ones. An allowance of 8 with three
    // introduced today gives five, and the drill is capped; if the day began at T - 60, the
    // answers at T - 300 belong to the day before and all eight fit. Capped means that the
    // allowance cut the plan short, so using it up exactly does not count. Without a database
    // nothing is known of today and no limit applies.
    const Row rows[] = {
        {"within", 20, T - 3600, true, 2, 8, false},
        {"some introduced today", 8, T - 3600, true, 2, 5, true},
        {"the day began after them", 8, T - 60, true, 2, 8, false},
        {"all introduced today", 3, T - 3600, true, 2, 0, true},
        {"none a day", 0, T - 3600, true, 2, 0, true},
        {"no database, no allowance", 3, T - 3600, false, 0, 10, false},
    };
    for (const Row& row : rows) {
        DrillChoice choice = presentOnly(10);
        choice.newPerDay = row.newPerDay;
        choice.startOfToday = row.startOfToday;
        Drill d = drill(choice, row.database ? db.get() : nullptr);
        int due = 0;
        int fresh = 0;
        // The conditional picks the counter itself, so the increment lands on one of the two.
        for (const Question& q : questions(d))
            ++(q.due ? due : fresh);
        EXPECT_EQ(due, row.due) << row.name;
        EXPECT_EQ(fresh, row.fresh) << row.name;
        EXPECT_EQ(d.planned(), row.due + row.fresh) << row.name;
        EXPECT_EQ(d.newItemsCapped(), row.capped) << row.name;
    }
    // A whole tense at a time: whole tenses while the allowance lasts.
    for (std::uint64_t seed : {1, 2, 3, 4}) {
        DrillChoice choice = presentOnly(10);
        choice.mode = DrillChoice::Mode::AllPersons;
        // The three introduced today are taken from 14. A tense brings its persons together, so
        // the plan can stop short of 11, and the checks below give bounds instead of one number.
        choice.newPerDay = 14; // 11 left today
        choice.startOfToday = T - 3600;
        choice.seed = seed;
        Drill d = drill(choice);
        int fresh = 0;
        // Items without a state are counted one by one, because a question marked due may bring
        // other persons of its tense that are still new.
        for (const Question& q : questions(d))
            for (const Item& item : q.items)
                fresh += !db->state(item);
        EXPECT_LE(fresh, 11) << "seed " << seed;
        EXPECT_GE(fresh, 6) << "seed " << seed;
        EXPECT_TRUE(d.newItemsCapped()) << "seed " << seed;
    }
}

TEST_F(DrillTest, WeakAsksTheItemsLastMissedThatWay)
{
    verbCount = 6;
    // Six verbs in two tenses make 72 forms. Wanting 100, with an allowance of 1000, makes sure
    // that each is asked and so that every planned mistake happens.
    DrillChoice first = presentOnly(100);
    first.tenses = 1 | 1u << 6;
    first.newPerDay = 1000;
    // Stem mistakes on the present of verbs 1 and 2 and on verb 3's
    // preterite, an accent on verb 4's; right since on verb 2's.
    const std::map<std::int64_t, std::u16string> typed{{Item{1, 0, 0}.code(), u"stem"}, {Item{2, 0, 3}.code(), u"stem"},
        {Item{3, 6, 2}.code(), u"stem"}, {Item{4, 6, 2}.code(), u"accent"}};
    // The typed word itself names the kind of mistake, so the test decides it without real
    // conjugation.
    auto classify = [](const Item&, std::u16string_view t, std::u16string_view) {
        return t == u"stem" ? Mistake::Stem : Mistake::AccentOnly;
    };
    Drill d = drill(first, db.get(), classify);
    while (std::optional<Question> q = d.next(T - 2 * Day)) {
        const auto found = typed.find(q->item.code());
        d.answer(found != typed.end() ? found->second : q->form, T - 2 * Day);
    }
    // Verb 2's stem mistake must drop out after these: the row "stem" below expects verbs 1 and 3
    // only.
    answer(*db, {2, 0, 3}, form({2, 0, 3}), Outcome::Right, T - Day);
    answer(*db, {2, 0, 3}, form({2, 0, 3}), Outcome::Right, T - Day + 1);
    answer(*db, {2, 0, 3}, form({2, 0, 3}), Outcome::Right, T - Day + 2);

    struct Row {
        const char* name;
        std::uint8_t tenses;
        Mistake kind;
        std::set<std::int64_t> expected;
    };
    const Row rows[] = {
        {"stem", 1 | 1u << 6, Mistake::Stem, {Item{1, 0, 0}.code(), Item{3, 6, 2}.code()}},
        {"stem, present only", 1, Mistake::Stem, {Item{1, 0, 0}.code()}},
        {"accent", 1 | 1u << 6, Mistake::AccentOnly, {Item{4, 6, 2}.code()}},
        {"ending", 1 | 1u << 6, Mistake::Ending, {}},
    };
    // The drills are not answered, so each row meets the same history. weakSince lies a day before
    // the mistakes, and a kind nobody made gives a drill without questions.
    for (const Row& row : rows) {
        DrillChoice choice;
        choice.verbs = DrillChoice::Verbs::Weak;
        choice.tenses = row.tenses;
        choice.weakKind = row.kind;
        choice.weakSince = T - 3 * Day;
        Drill weak = drill(choice);
        const std::vector<Question> asked = questions(weak, T);
        EXPECT_EQ(codes(itemsOf(asked)), row.expected) << row.name;
        EXPECT_EQ(asked.size(), row.expected.size()) << row.name;
    }
}

TEST_F(DrillTest, AnItemEditedOnTheCardIsNewAgain)
{
    schedule({2, 0, 1}, Outcome::Right, T - 3 * Day);
    schedule({2, 0, 2}, Outcome::Right, T - 3 * Day);
    // Changed after the scheduling, so the database still holds "r2-1" for an item whose card now
    // says something else.
    edited[Item{2, 0, 1}.code()] = u"corrected";
    DrillChoice choice = presentOnly(6);
    choice.verbs = DrillChoice::Verbs::Range;
    // One record in one tense has six forms, so six questions ask them all, the edited one and the
    // one still due included.
    choice.firstRecord = choice.lastRecord = 2;
    Drill d = drill(choice);
    std::map<std::int64_t, bool> due;
    while (std::optional<Question> q = d.next(T)) {
        due[q->item.code()] = q->due;
        EXPECT_EQ(q->form, form(q->item));
        EXPECT_EQ(d.answer(q->form, T).outcome, Outcome::Right);
    }
    EXPECT_EQ(due.size(), 6u);
    EXPECT_TRUE(due[(Item{2, 0, 2}.code())]);
    EXPECT_FALSE(due[(Item{2, 0, 1}.code())]); // its schedule dropped as it was asked
    EXPECT_EQ(db->state({2, 0, 1})->answer, u"corrected");
    // One repetition, not two: the new answer started a fresh schedule and did not build on the
    // old one.
    EXPECT_EQ(db->state({2, 0, 1})->memory.reps, 1);
}

TEST_F(DrillTest, JudgesCountsByTenseAndSchedulesByTheAccentSetting)
{
    for (const bool accentCountsAsRight : {true, false}) {
        // Each setting gets its own empty database, since the checks below expect memories made by
        // a single review.
        db = nullptr;
        std::filesystem::remove(path);
        db = open();
        DrillChoice choice;
        choice.tenses = 1;
        choice.questions = 6;
        choice.accentCountsAsRight = accentCountsAsRight;
        choice.verbs = DrillChoice::Verbs::Range;
        choice.firstRecord = choice.lastRecord = 1;
        edited[Item{1, 0, 0}.code()] = u"hablo";
        edited[Item{1, 0, 1}.code()] = u"hablás";
        edited[Item{1, 0, 2}.code()] = u"habla";
        Drill d = drill(choice);
        // Against the forms set above, person 0 is right, person 1 lacks only the accent and
        // person 2 is another word.
        const std::map<std::int64_t, std::u16string> typed{
            {Item{1, 0, 0}.code(), u"hablo"}, {Item{1, 0, 1}.code(), u"hablas"}, {Item{1, 0, 2}.code(), u"hablan"}};
        while (std::optional<Question> q = d.next(T)) {
            const auto found = typed.find(q->item.code());
            // Three of the six questions stay open. They count in asked(), but not in the summary,
            // whose total is 3.
            if (found == typed.end())
                continue; // left unanswered
            const AnswerResult result = d.answer(found->second, T);
            if (q->item.person == 1) {
                EXPECT_EQ(result.outcome, Outcome::AccentOnly);
                EXPECT_EQ(result.countedRight, accentCountsAsRight);
                EXPECT_EQ(result.form, u"hablás");
                EXPECT_EQ(result.mistake, Mistake::AccentOnly);
            } else {
                EXPECT_EQ(result.countedRight, q->item.person == 0);
            }
        }
        // The summary keeps accent slips apart under either setting; the setting changes
        // countedRight and the grade.
        const Tally present = d.summary().tenses[0];
        EXPECT_EQ(present.right, 1);
        EXPECT_EQ(present.accentOnly, 1);
        EXPECT_EQ(present.wrong, 1);
        EXPECT_EQ(d.summary().total().total(), 3);
        EXPECT_EQ(d.asked(), 6);
        // The same slip is graded Hard when it counts as right and Again when not. The expected
        // memory is worked out from an empty one with that grade, which shows that the grade
        // reaches the schedule as well as the history.
        const Grade accent = accentCountsAsRight ? Grade::Hard : Grade::Again;
        EXPECT_EQ(db->state({1, 0, 1})->memory, Fsrs().review({}, accent, T));
        for (const HistoryEntry& entry : db->history(0, INT64_MAX)) {
            if (entry.item == Item{1, 0, 1}) {
                EXPECT_EQ(entry.grade, accent);
            }
        }
    }
}

TEST_F(DrillTest, MistakesAreClassifiedListedAndCounted)
{
    verbCount = 1;
    edited[Item{1, 0, 0}.code()] = u"pienso";
    edited[Item{1, 0, 1}.code()] = u"piensas";
    edited[Item{1, 0, 2}.code()] = u"piensa";
    const std::map<std::int64_t, std::u16string> typed{
        {Item{1, 0, 0}.code(), u"penso"}, {Item{1, 0, 1}.code(), u"piensás"}, {Item{1, 0, 2}.code(), u"piensa"}};
    DrillChoice choice = presentOnly(3);
    choice.vosotros = false;
    choice.tenses = 1;
    // 0x7 sets the bits of persons 0 to 2. typed.at() below throws for any other item, so the mask
    // must not let more through.
    std::vector<DrillVerb> chosen{{1, 0x7, 0}};
    for (const bool withClassifier : {false, true}) {
        db = nullptr;
        std::filesystem::remove(path);
        db = open();
        // Declared before the drill because the classifier writes to it by reference for as long
        // as questions are answered.
        std::vector<std::u16string> classified;
        Drill::Classifier classify;
        if (withClassifier)
            classify = [&](const Item&, std::u16string_view t, std::u16string_view) {
                classified.emplace_back(t);
                return t == u"penso" ? Mistake::Stem : Mistake::AccentOnly;
            };
        Drill d(db.get(), chosen, choice, [this](const Item& item) { return form(item); }, classify);
        std::map<std::int64_t, Mistake> results;
        while (std::optional<Question> q = d.next(T))
            results[q->item.code()] = d.answer(typed.at(q->item.code()), T).mistake;
        // Without a classifier a wrong answer is only known as Other, while an accent slip is
        // recognised all the same.
        const Mistake wrong = withClassifier ? Mistake::Stem : Mistake::Other;
        const std::int64_t stem = Item{1, 0, 0}.code();
        const std::int64_t accent = Item{1, 0, 1}.code();
        const std::int64_t right = Item{1, 0, 2}.code();
        EXPECT_EQ(results[stem], wrong);
        EXPECT_EQ(results[accent], Mistake::AccentOnly);
        EXPECT_EQ(results[right], Mistake::None);
        for (const HistoryEntry& entry : db->history(0, INT64_MAX)) // stored with the answer
            EXPECT_EQ(entry.mistake, results[entry.item.code()]);
        ASSERT_EQ(d.mistakes().size(), 2u);
        std::map<std::int64_t, MistakeEntry> listed;
        for (const MistakeEntry& entry : d.mistakes())
            listed[entry.item.code()] = entry;
        EXPECT_EQ(listed[stem].typed, u"penso");
        EXPECT_EQ(listed[stem].form, u"pienso");
        EXPECT_EQ(listed[stem].mistake, wrong);
        EXPECT_EQ(listed[accent].mistake, Mistake::AccentOnly);
        // One slot for each kind of mistake. The right answer must not be counted under None, so
        // the other slots stay 0.
        std::array<int, MistakeCount> counts{};
        counts[static_cast<std::size_t>(wrong)] = 1;
        counts[static_cast<std::size_t>(Mistake::AccentOnly)] = 1;
        EXPECT_EQ(d.summary().mistakes, counts);
        if (withClassifier) {
            // The classifier is asked about the accent slip as well as the wrong answer.
            EXPECT_EQ(std::set<std::u16string>(classified.begin(), classified.end()),
                (std::set<std::u16string>{u"penso", u"piensás"})); // never asked about a right answer
        }
    }
}

TEST_F(DrillTest, ItemsAsksExactlyThoseGiven)
{
    verbCount = 6;
    DrillChoice choice = presentOnly(2); // neither the count nor the tenses limit the items
    choice.verbs = DrillChoice::Verbs::Items;
    // Seven entries give four questions: {2, 3, 1} stands twice, verb 9 is past the table's six,
    // and {1, 7, 0} is the bit that AllForms leaves out.
    choice.items = {{2, 3, 1}, {5, 0, 0}, {2, 3, 1}, {4, 6, 2}, {9, 0, 0}, {1, 7, 0}, {3, Item::Perfect, 4}};
    for (std::uint64_t seed : {1, 2, 3}) {
        choice.seed = seed;
        Drill d = drill(choice);
        const std::vector<Item> asked = itemsOf(run(d));
        // Once each; a verb not in the table and the imperative's yo left out.
        EXPECT_EQ(codes(asked), codes({{2, 3, 1}, {5, 0, 0}, {4, 6, 2}, {3, Item::Perfect, 4}}));
        EXPECT_EQ(asked.size(), 4u);
        EXPECT_EQ(repeats(asked), 0);
    }
}

TEST_F(DrillTest, DrillOnlyTensesAreAskedAndScheduledApart)
{
    verbCount = 3;
    DrillChoice choice;
    choice.tenses = 0;
    // The bits of this mask count from Item::FirstDrillOnly, not from tense 0.
    choice.drillOnlyTenses = 1u << (Item::Perfect - Item::FirstDrillOnly) | 1u << (Item::ImperfectSubjunctiveSe - Item::FirstDrillOnly);
    choice.questions = 100;
    // Verb 2 has no -se forms; verb 3 none the rules make.
    const std::uint64_t perfect = 0x3F;
    // Six bits, one a person, moved up by six for each drill-only tense that comes before.
    const std::uint64_t se = std::uint64_t(0x3F) << ((Item::ImperfectSubjunctiveSe - Item::FirstDrillOnly) * Item::Persons);
    std::vector<DrillVerb> chosen{{1, AllForms, perfect | se}, {2, AllForms, perfect}, {3, AllForms, 0}};
    Drill d(db.get(), chosen, choice, [this](const Item& item) { return form(item); });
    const std::vector<Question> asked = run(d);
    std::set<std::int64_t> expected;
    for (int p = 0; p < Item::Persons; ++p) {
        expected.insert(Item{1, Item::Perfect, p}.code());
        expected.insert(Item{1, Item::ImperfectSubjunctiveSe, p}.code());
        expected.insert(Item{2, Item::Perfect, p}.code());
    }
    EXPECT_EQ(codes(itemsOf(asked)), expected);
    for (const Question& q : asked) {
        EXPECT_FALSE(q.item.stored());
        EXPECT_EQ(q.form, form(q.item));
    }
    // Six persons each for verbs 1 and 2; verb 3 has no bits in its drill-only mask.
    EXPECT_EQ(d.summary().tenses[Item::Perfect].right, 12);
    // Scheduled in their own rows: the table's forms of the same verbs stay new.
    EXPECT_EQ(db->scheduledForms(1, 3), std::vector<ScheduledForms>{});
    // The schedules of verb 1's drill-only forms lie under record 1 + Item::DrillOnlyRow, with
    // both tenses in one mask.
    EXPECT_EQ(db->scheduledForms(1 + Item::DrillOnlyRow, 1 + Item::DrillOnlyRow),
        (std::vector<ScheduledForms>{{1 + Item::DrillOnlyRow, perfect | se}}));
    EXPECT_EQ(db->state({2, Item::Perfect, 3})->answer, form({2, Item::Perfect, 3}));
    // Once scheduled, not new again; due later, asked as reviews.
    Drill again(db.get(), chosen, choice, [this](const Item& item) { return form(item); });
    // At T every item has just been scheduled and none is due, so there is nothing to ask.
    EXPECT_FALSE(again.next(T));
    Drill later(db.get(), chosen, choice, [this](const Item& item) { return form(item); });
    // Thirty days on all 18 are due again: two tenses of verb 1 and one of verb 2.
    const std::vector<Question> reviews = questions(later, T + 30 * Day);
    EXPECT_EQ(reviews.size(), expected.size());
    EXPECT_TRUE(std::all_of(reviews.begin(), reviews.end(), [](const Question& q) { return q.due; }));
}

TEST_F(DrillTest, RecognizeAcceptsEveryTenseAndPersonOfTheFormShown)
{
    verbCount = 2;
    // The first and third persons share one text, so a learner shown "hablaba" can't tell which
    // was meant and either must count.
    edited[Item{1, 1, 0}.code()] = u"hablaba";
    edited[Item{1, 1, 2}.code()] = u"hablaba";
    edited[Item{1, 1, 1}.code()] = u"hablabas";
    edited[Item{1, 4, 0}.code()] = u"hablara";
    struct Row {
        const char* name;
        const char16_t* infinitive;
        int tense;
        int person;
        Outcome outcome;
        Mistake mistake;
        std::u16string typed;
    };
    // `typed` is what the list of mistakes shows: the form belonging to the tense and person
    // named, as "hablabas" for person 1, or the infinitive given when the verb is another or the
    // named form does not exist.
    const Row rows[] = {
        {"as asked", u"hablar", 1, 0, Outcome::Right, Mistake::None, u""},
        {"a person sharing the form", u"Hablar ", 1, 2, Outcome::Right, Mistake::None, u""},
        {"an accent on the verb", u"háblar", 1, 2, Outcome::AccentOnly, Mistake::AccentOnly, u"hablaba"},
        {"another person", u"hablar", 1, 1, Outcome::Wrong, Mistake::Person, u"hablabas"},
        {"another tense", u"hablar", 4, 0, Outcome::Wrong, Mistake::Tense, u"hablara"},
        {"another verb", u"comer", 1, 0, Outcome::Wrong, Mistake::Other, u"comer"},
        {"no such form", u"hablar", Item::Imperative, 0, Outcome::Wrong, Mistake::Tense, u"hablar"},
    };
    for (const Row& row : rows) {
        DrillChoice choice;
        choice.mode = DrillChoice::Mode::Recognize;
        choice.verbs = DrillChoice::Verbs::Items;
        choice.items = {{1, 1, 0}};
        Drill d = drill(choice, nullptr);
        // The drill needs this to judge the verb that was named, so it is set before the first
        // question.
        d.setInfinitives([](int record) { return record == 1 ? std::u16string(u"hablar") : std::u16string(u"comer"); });
        const std::optional<Question> q = d.next(T);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->form, u"hablaba");
        const AnswerResult result = d.recognize(row.infinitive, row.tense, row.person, T);
        EXPECT_EQ(result.outcome, row.outcome) << row.name;
        EXPECT_EQ(result.mistake, row.mistake) << row.name;
        if (row.outcome == Outcome::Right) {
            EXPECT_TRUE(d.mistakes().empty()) << row.name;
            continue;
        }
        ASSERT_EQ(d.mistakes().size(), 1u) << row.name;
        EXPECT_EQ(d.mistakes()[0].typed, row.typed) << row.name;
        // The record is that of the verb asked, even in the row where comer was named; only tense
        // and person come from the answer.
        EXPECT_EQ(d.mistakes()[0].named, (Item{1, row.tense, row.person})) << row.name;
    }
}

TEST_F(DrillTest, AllPersonsAsksATensesPersonsAtOnceAndRecordsEach)
{
    verbCount = 4;
    schedule({3, 2, 3}, Outcome::Right, T - 3 * Day);
    DrillChoice choice;
    choice.mode = DrillChoice::Mode::AllPersons;
    choice.newPerDay = 100;
    choice.tenses = 1 | 1u << 2 | 1u << Item::Imperative;
    choice.vosotros = false;
    // Counts tenses here, not forms: planned() and asked() give 5 although each question holds
    // four or five items.
    choice.questions = 5;
    Drill d = drill(choice);
    std::set<std::pair<int, int>> tenses;
    int answers = 0;
    int previous = -1;
    bool first = true;
    while (std::optional<Question> q = d.next(T)) {
        EXPECT_NE(q->item.record, previous);
        previous = q->item.record;
        ASSERT_EQ(q->items.size(), q->forms.size());
        std::vector<int> persons;
        for (const Item& item : q->items) {
            EXPECT_EQ(item.record, q->item.record);
            EXPECT_EQ(item.tense, q->item.tense);
            persons.push_back(item.person);
        }
        // Without vosotros five persons are left, and four in the imperative, which has no first
        // person.
        const std::vector<int> expected = q->item.tense == Item::Imperative ? std::vector<int>{1, 2, 3, 5}
                                                                           : std::vector<int>{0, 1, 2, 3, 5};
        EXPECT_EQ(persons, expected);
        // Only one item is due, so only the first question may be marked so.
        EXPECT_EQ(q->due, first); // the due item's tense leads, with its other persons
        if (first) {
            EXPECT_EQ(q->item.record, 3);
            EXPECT_EQ(q->item.tense, 2);
        }
        first = false;
        tenses.insert({q->item.record, q->item.tense});
        std::vector<std::u16string> typed = q->forms;
        // One answer is spoiled and the last is missing from the list. A shorter list is accepted,
        // and the missing person is judged wrong, so every question brings two mistakes.
        typed[1] = u"wrong";
        typed.pop_back(); // the last left blank
        const std::vector<AnswerResult> results = d.answerAll(typed, T);
        ASSERT_EQ(results.size(), q->items.size());
        EXPECT_EQ(results[0].outcome, Outcome::Right);
        EXPECT_EQ(results[1].outcome, Outcome::Wrong);
        EXPECT_EQ(results.back().outcome, Outcome::Wrong);
        for (const Item& item : q->items)
            EXPECT_TRUE(db->state(item)) << item.code();
        // Added up as the drill goes, since the number of persons depends on the tenses drawn.
        answers += static_cast<int>(q->items.size());
    }
    EXPECT_EQ(tenses.size(), 5u);
    EXPECT_EQ(d.asked(), 5);
    EXPECT_EQ(d.planned(), 5);
    // Each person is an answer of its own; the 1 is the answer from schedule().
    EXPECT_EQ(db->answerCount(), 1 + answers);
    EXPECT_EQ(d.summary().total().wrong, 2 * 5);
    EXPECT_EQ(static_cast<int>(d.mistakes().size()), 2 * 5);
}

TEST_F(DrillTest, WithoutADatabaseItAsksNewItemsAndRecordsNothing)
{
    // This item is due in the fixture's database, but the drill is not given that database and
    // must ask it as new.
    schedule({1, 0, 1}, Outcome::Right, T - 3 * Day);
    verbCount = 1;
    Drill d = drill(presentOnly(6), nullptr);
    EXPECT_FALSE(d.recording());
    const std::vector<Question> asked = run(d);
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_TRUE(std::none_of(asked.begin(), asked.end(), [](const Question& q) { return q.due; }));
    // Having no database is a way of working and not an error.
    EXPECT_FALSE(d.recordingError());
    EXPECT_EQ(db->answerCount(), 1);
}

TEST_F(DrillTest, GoesOnWithoutRecordingOnceTheDatabaseFails)
{
    Drill d = drill(presentOnly(4));
    std::optional<Question> q = d.next(T);
    ASSERT_TRUE(q);
    EXPECT_FALSE(d.answer(q->form, T).recordingFailed);

    RawSqlite other(path);
    // Takes SQLite's write lock on a second connection. The drill can still read, but its next
    // write finds the database busy.
    other.exec("BEGIN IMMEDIATE");
    ASSERT_TRUE(q = d.next(T));
    const AnswerResult failed = d.answer(q->form, T);
    ASSERT_TRUE(failed.recordingFailed);
    EXPECT_EQ(failed.recordingFailed->kind(), StudyError::Kind::Busy);
    // The answer is judged as usual; only its recording was lost.
    EXPECT_EQ(failed.outcome, Outcome::Right);
    EXPECT_FALSE(d.recording());
    // The lock is gone before the third answer, yet the drill has given up recording and does not
    // take it up again.
    other.exec("ROLLBACK");

    ASSERT_TRUE(q = d.next(T));
    EXPECT_FALSE(d.answer(q->form, T).recordingFailed); // told once
    // The fourth question is asked but not answered, so the summary below has three right answers,
    // the one that failed to record among them, while the database holds just the first.
    ASSERT_TRUE(d.next(T));
    EXPECT_FALSE(d.next(T));
    EXPECT_EQ(d.recordingError()->kind(), StudyError::Kind::Busy);
    EXPECT_EQ(d.summary().total().right, 3);
    EXPECT_EQ(db->answerCount(), 1);
}

// Statements run on every connection opened while it lives.
class StatementCount {
public:
    // SQLite calls install() for each connection opened from now on. One already open is not
    // counted, so a test has to make this object first and open its database after. The cast is
    // needed because the function expects a pointer without parameters.
    StatementCount() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install)); }
    // The registration holds for the whole process, so it is taken back here, or the databases of
    // later tests would be counted too.
    ~StatementCount() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&install)); }
    // Static because the callback is handed no object to count in. The number outlives the object,
    // so a test sets it to 0 before it measures.
    static int& count()
    {
        static int n = 0;
        return n;
    }

private:
    static int install(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        // Called as each statement starts to run. The comma adds to the count and then gives
        // SQLite the 0 it expects back.
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, [](unsigned, void*, void*, void*) { return ++count(), 0; }, nullptr);
        return SQLITE_OK;
    }
};

TEST_F(DrillTest, AFullTablesPlanReadsLittle)
{
    verbCount = Item::MaxRecord;
    // The fixture's connection was opened before the counter existed, so it is closed and opened
    // again on the same file.
    db = nullptr;
    StatementCount statements;
    db = open();
    // Ten due items spread over distant records, tenses and persons. None falls on the
    // imperative's missing first person: r % 8 is 7 only for r = 7, which is person 1.
    for (int r = 1; r <= 10; ++r)
        schedule({r * 3000, r % 8, r % 6}, Outcome::Right, T - 3 * Day);
    // Thirty more have a schedule but are not due, and must not cost reads of their own.
    for (int r = 1; r <= 30; ++r)
        schedule({r * 1000 + 1, 0, 0}, Outcome::Right, T);
    for (const DrillChoice::Mode mode : {DrillChoice::Mode::Write, DrillChoice::Mode::AllPersons}) {
        DrillChoice choice;
        choice.mode = mode;
        choice.questions = 20;
        choice.newPerDay = 200;
        choice.drillOnlyTenses = 0xFF;
        Drill d = drill(choice);
        // Both counters start after the drill is built, so they measure the first next().
        // formReads would otherwise hold the forty calls made by schedule() as well.
        StatementCount::count() = 0;
        formReads = 0;
        ASSERT_TRUE(d.next(T));
        EXPECT_EQ(d.planned(), 20);
        // The day's new items counted; the due ones read in a page per
        // half; a row of scheduled forms per verb drawn for the new ones
        // (and per due tense in AllPersons); the first question's reviews
        // checked against their forms.
        EXPECT_LE(StatementCount::count(), 1 + 2 + 10 + 10 + Item::Persons);
        // At most sixteen forms are read from the table: ten due items and six more.
        EXPECT_LE(formReads, 10 + 6);
    }
}

} // namespace
