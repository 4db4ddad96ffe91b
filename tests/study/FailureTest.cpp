// A database that cannot be used gives a StudyError of the right kind, with
// its Japanese message, and is not made worse.

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "AnswerSeries.h"
#include "RawSqlite.h"
#include "StudyFixture.h"
#include "support/FileBytes.h"
#include "support/CaseName.h"

using namespace study;

namespace {

// A real database with some answers, closed (its WAL folded back in).
void makeDatabase(const std::string& path, int answers)
{
    StudyDatabase db(path);
    for (int n = 0; n < answers; ++n)
        db.recordAnswer({answerseries::item(n), u"forma larga de verbo", u"forma", Outcome::Wrong, Grade::Again,
            Mistake::Other, answerseries::at(n)});
}

struct BadDatabase {
    const char* name;
    // Leaves the file at `path` as the case wants it; the database may be
    // opened at `path` only while `hold` lives (a lock from elsewhere).
    std::function<std::shared_ptr<void>(const std::string& path)> prepare;
    StudyError::Kind kind;
    const char* message;
};

void PrintTo(const BadDatabase& c, std::ostream* os)
{
    *os << c.name;
}

class BadDatabaseTest : public StudyFixture, public testing::WithParamInterface<BadDatabase> {};

// Opening it, or else the first use of it, fails with the case's kind.
TEST_P(BadDatabaseTest, GivesItsKindAndMessage)
{
    const BadDatabase& c = GetParam();
    const std::shared_ptr<void> hold = c.prepare(path);
    try {
        StudyDatabase db(path);
        db.dueItems(1'800'000'000, 100);
        db.scheduledForms();
        db.recordAnswer({Item{1, 0, 1}, u"a", u"a", Outcome::Right, Grade::Good, Mistake::None, 1'700'000'000});
        FAIL() << "the database was used";
    } catch (const StudyError& error) {
        EXPECT_EQ(error.kind(), c.kind) << error.what();
        EXPECT_EQ(error.message(), c.message);
    }
}

std::shared_ptr<void> none()
{
    return nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDatabaseTest,
    testing::Values(
        BadDatabase{"Garbage",
            [](const std::string& path) {
                std::string bytes;
                for (int i = 0; i < 8192; ++i)
                    bytes += static_cast<char>((i * 7919) % 251);
                support::writeBytes(path, bytes);
                return none();
            },
            StudyError::Kind::Damaged, "学習記録が壊れています。練習は記録せずに続けます。"},
        BadDatabase{"Truncated",
            [](const std::string& path) {
                makeDatabase(path, 2000);
                const std::string bytes = support::readBytes(path);
                support::writeBytes(path, bytes.substr(0, bytes.size() / 2));
                return none();
            },
            StudyError::Kind::Damaged, "学習記録が壊れています。練習は記録せずに続けます。"},
        BadDatabase{"FolderMissing",
            [](const std::string& path) {
                std::filesystem::remove_all(std::filesystem::path(path).parent_path());
                return none();
            },
            StudyError::Kind::CannotOpen, "学習記録を開けません。練習は記録せずに続けます。"},
        // Another program keeps the whole file to itself.
        BadDatabase{"LockedExclusively",
            [](const std::string& path) {
                makeDatabase(path, 3);
                auto other = std::make_shared<RawSqlite>(path);
                other->exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;");
                return std::shared_ptr<void>(other);
            },
            StudyError::Kind::Busy, "学習記録は別のプログラムが使用中です。練習は記録せずに続けます。"},
        // Another program is in the middle of writing: reading still works
        // under WAL, the answer cannot be written.
        BadDatabase{"WriterElsewhere",
            [](const std::string& path) {
                makeDatabase(path, 3);
                auto other = std::make_shared<RawSqlite>(path);
                other->exec("BEGIN EXCLUSIVE; DELETE FROM answers WHERE id = 1;");
                return std::shared_ptr<void>(other);
            },
            StudyError::Kind::Busy, "学習記録は別のプログラムが使用中です。練習は記録せずに続けます。"}), support::caseName);

using FailureTest = StudyFixture;

TEST_F(FailureTest, AReadOnlyDatabaseReadsButRefusesAnswers)
{
    makeDatabase(path, 3);
    StudyDatabase db(path, StudyDatabase::Access::ReadOnly);
    EXPECT_EQ(db.answerCount(), 3);
    EXPECT_EQ(db.dueItems(1'800'000'000, 10).size(), 3u);
    try {
        db.recordAnswer({Item{1, 0, 1}, u"a", u"a", Outcome::Right, Grade::Good, Mistake::None, 1'700'000'000});
        FAIL() << "a read-only database took an answer";
    } catch (const StudyError& error) {
        EXPECT_EQ(error.kind(), StudyError::Kind::NotWritable) << error.what();
        EXPECT_EQ(error.message(), "学習記録に書き込めません。練習は記録せずに続けます。");
    }
    EXPECT_EQ(db.answerCount(), 3);
}

TEST_F(FailureTest, AnOldLayoutThatCannotBeWrittenIsNotWritable)
{
    {
        RawSqlite raw(path);
        raw.exec("CREATE TABLE items(id INTEGER PRIMARY KEY); CREATE TABLE answers(id INTEGER PRIMARY KEY);"
                 " PRAGMA user_version = 1;");
    }
    try {
        StudyDatabase db(path, StudyDatabase::Access::ReadOnly);
        FAIL() << "migrated a read-only database";
    } catch (const StudyError& error) {
        EXPECT_EQ(error.kind(), StudyError::Kind::NotWritable) << error.what();
    }
    EXPECT_EQ(RawSqlite(path).value("PRAGMA user_version"), "1");
}

TEST_F(FailureTest, AFailedAnswerLeavesNothingHalfWritten)
{
    makeDatabase(path, 3);
    StudyDatabase db(path);
    const std::optional<ItemState> before = db.state(answerseries::item(0));
    const Answer right{answerseries::item(0), u"forma larga de verbo", u"f", Outcome::Right, Grade::Good, {},
        1'800'000'000};
    {
        RawSqlite other(path);
        other.exec("BEGIN IMMEDIATE");
        EXPECT_THROW(db.recordAnswer(right), StudyError);
        other.exec("ROLLBACK");
    }
    EXPECT_EQ(db.answerCount(), 3);
    EXPECT_EQ(db.state(answerseries::item(0))->memory, before->memory);
    // Once the other program is done, answers are taken again.
    db.recordAnswer(right);
    EXPECT_EQ(db.answerCount(), 4);
}

} // namespace
