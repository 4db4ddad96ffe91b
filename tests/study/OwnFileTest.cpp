// The study database is this program's alone: another program's SQLite
// file and a file with a second name are refused exactly as they are; a
// symbolic link is followed, with the journals beside the file it leads to;
// and a database deleted or replaced while open takes no more answers.

#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "RawSqlite.h"
#include "StudyFixture.h"
#include "support/CaseName.h"
#include "support/FileBytes.h"
#include "support/HeldFile.h"

using namespace study;
namespace fs = std::filesystem;

namespace {

// A Tavorin database with `answers` answers, closed.
void makeTavorin(const std::string& path, int answers)
{
    StudyDatabase db(path);
    for (int n = 0; n < answers; ++n)
        db.recordAnswer(
            {Item{1 + n, 0, 1}, u"habla", u"habla", Outcome::Right, Grade::Good, Mistake::None, 1'700'000'000 + n});
}

// Another program's database in the rollback journal most programs keep.
void makeForeign(const std::string& path, const std::string& sql)
{
    RawSqlite db(path);
    db.exec(sql);
}

// Version 3 as the release before the mark made it: our tables, no mark.
const char* const UnmarkedVersion3 =
    "CREATE TABLE items(id INTEGER PRIMARY KEY, answer TEXT NOT NULL, repetitions INTEGER NOT NULL,"
    " easiness INTEGER NOT NULL, interval_days INTEGER NOT NULL, reviewed_at INTEGER NOT NULL,"
    " due INTEGER NOT NULL, repeat_today INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE answers(id INTEGER PRIMARY KEY, item INTEGER NOT NULL, answered_at INTEGER NOT NULL,"
    " outcome INTEGER NOT NULL, typed TEXT NOT NULL, quality INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE verbs(record INTEGER PRIMARY KEY, scheduled INTEGER NOT NULL);"
    "PRAGMA user_version = 3;";

bool anyJournalBeside(const std::string& path)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (fs::exists(path + suffix))
            return true;
    return false;
}

struct Refused {
    const char* name;
    // Makes what the name `path` leads to, in `folder`; returns the file
    // that must be left exactly as it was.
    std::function<std::string(const std::string& path, const std::string& folder)> prepare;
    StudyError::Kind kind;
    const char* message;
};

void PrintTo(const Refused& c, std::ostream* os)
{
    support::printName(c, os);
}

class RefusedFile : public StudyFixture, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedFile, IsRefusedAndLeftAsItWas)
{
    const Refused& c = GetParam();
    const std::string file = c.prepare(path, folder.path());
    const std::string before = support::readBytes(file);
    ASSERT_FALSE(before.empty());
    for (const auto access : {StudyDatabase::Access::ReadWrite, StudyDatabase::Access::ReadOnly}) {
        try {
            StudyDatabase db(path, access);
            db.recordAnswer({Item{1, 0, 1}, u"a", u"a", Outcome::Right, Grade::Good, Mistake::None, 1'800'000'000});
            FAIL() << "the database took an answer";
        } catch (const StudyError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            EXPECT_EQ(error.message(), c.message);
        }
        // (Reading a WAL database read-only leaves an empty WAL and index
        // beside it, as any reader does.)
        if (access == StudyDatabase::Access::ReadWrite) {
            EXPECT_FALSE(anyJournalBeside(file));
            EXPECT_FALSE(anyJournalBeside(path));
        }
    }
    EXPECT_EQ(support::readBytes(file), before);
}

const char* const ForeignMessage = "学習記録の名前のファイルは Tavorin のものではないため、使えません。練習は記録せずに続けます。";

std::string elsewhere(const std::string& folder)
{
    fs::create_directory(folder + "/elsewhere");
    return folder + "/elsewhere/other.sqlite";
}

INSTANTIATE_TEST_SUITE_P(Each, RefusedFile,
    testing::Values(
        // Our own database with a second name in another folder.
        Refused{"HardLinked",
            [](const std::string& path, const std::string& folder) {
                makeTavorin(path, 3);
                fs::create_hard_link(path, elsewhere(folder));
                return path;
            },
            StudyError::Kind::Linked, "学習記録のファイルには別の名前（ハードリンク）もあるため、使えません。練習は記録せずに続けます。"},
        Refused{"OtherTables",
            [](const std::string& path, const std::string&) {
                makeForeign(path, "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);"
                                  "INSERT INTO notes(text) VALUES('compra');");
                return path;
            },
            StudyError::Kind::Foreign, ForeignMessage},
        Refused{"OtherTablesThroughASymbolicLink",
            [](const std::string& path, const std::string& folder) {
                const std::string other = elsewhere(folder);
                makeForeign(other, "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT);"
                                   "INSERT INTO notes(text) VALUES('compra');"
                                   "PRAGMA user_version = 2;");
                fs::create_symlink(other, path);
                return other;
            },
            StudyError::Kind::Foreign, ForeignMessage},
        Refused{"OtherTablesInWal",
            [](const std::string& path, const std::string&) {
                makeForeign(path, "PRAGMA journal_mode = WAL; CREATE TABLE notes(id INTEGER PRIMARY KEY);"
                                  "INSERT INTO notes VALUES(1);");
                return path;
            },
            StudyError::Kind::Foreign, ForeignMessage},
        // Tables of our names, but another program's mark.
        Refused{"AnotherProgramsMark",
            [](const std::string& path, const std::string&) {
                makeForeign(path, std::string(UnmarkedVersion3) + "PRAGMA application_id = 1196444487;");
                return path;
            },
            StudyError::Kind::Foreign, ForeignMessage},
        Refused{"OursAndOthers",
            [](const std::string& path, const std::string&) {
                makeForeign(path, std::string(UnmarkedVersion3) + "CREATE TABLE notes(id INTEGER PRIMARY KEY);");
                return path;
            },
            StudyError::Kind::Foreign, ForeignMessage},
        Refused{"OursMissing",
            [](const std::string& path, const std::string&) {
                makeForeign(path, "CREATE TABLE items(id INTEGER PRIMARY KEY, answer TEXT);"
                                  "INSERT INTO items VALUES(1, 'x'); PRAGMA user_version = 2;");
                return path;
            },
            StudyError::Kind::Foreign, ForeignMessage},
        // A later Tavorin would have marked it.
        Refused{"UnmarkedWithALaterNumber",
            [](const std::string& path, const std::string&) {
                makeForeign(path, "CREATE TABLE items(id INTEGER PRIMARY KEY); CREATE TABLE answers(id INTEGER);"
                                  "CREATE TABLE verbs(id INTEGER); PRAGMA user_version = 9;");
                return path;
            },
            StudyError::Kind::Foreign, ForeignMessage},
        // Ours, but no layout any Tavorin made.
        Refused{"MarkedWithANegativeLayout",
            [](const std::string& path, const std::string&) {
                makeForeign(path, std::string(UnmarkedVersion3) + "PRAGMA user_version = -1; PRAGMA application_id = "
                        + std::to_string(StudyDatabase::ApplicationId) + ";");
                return path;
            },
            StudyError::Kind::Damaged, "学習記録が壊れています。練習は記録せずに続けます。"}),
    support::caseName);

using OwnFileTest = StudyFixture;

// SQLite follows the link itself: the answers go into the real file, and
// no journal is left beside either name.
TEST_F(OwnFileTest, ASymbolicLinkIsFollowedWithTheJournalsBesideTheRealFile)
{
    const std::string real = elsewhere(folder.path());
    makeTavorin(real, 2);
    fs::create_symlink(real, path);
    {
        auto db = open();
        answer(*db, {9, 0, 0}, u"como", Outcome::Right, T);
        EXPECT_EQ(RawSqlite(real, SQLITE_OPEN_READONLY).value("SELECT count(*) FROM answers"), "3");
        EXPECT_FALSE(anyJournalBeside(real));
        EXPECT_FALSE(anyJournalBeside(path));
        EXPECT_EQ(db->answerCount(), 3);
    }
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_FALSE(anyJournalBeside(path));
    EXPECT_FALSE(anyJournalBeside(real));
    StudyDatabase db(real);
    EXPECT_EQ(db.answerCount(), 3);
    EXPECT_TRUE(db.intact());
}

// What was done to the database while it was open, and what must be at
// its name afterwards.
struct AtName {
    bool gone = false; // nothing there, and no journal
    std::vector<std::pair<std::string, std::string>> unchanged; // file, bytes
    // Opened afterwards, the file there (or at `where`) says this of
    // itself: no journal of the lost file is taken for its own, and a file
    // moved away keeps its answers without the WAL it had by the old name.
    std::string query;
    std::string result;
    std::string where;
};

struct Lost {
    const char* name;
    bool throughLink; // the name is a symbolic link to the database
    std::function<AtName(const std::string& path, const std::string& folder)> act;
    StudyError::Kind kind;
};

void PrintTo(const Lost& c, std::ostream* os)
{
    support::printName(c, os);
}

// Another Tavorin database with one answer, made in `folder`/new and closed.
std::string another(const std::string& folder)
{
    fs::create_directories(folder + "/new");
    const std::string other = folder + "/new/" + StudyDatabase::FileName;
    makeTavorin(other, 1);
    return other;
}

AtName nothingThere()
{
    AtName atName;
    atName.gone = true;
    return atName;
}

AtName replacedBy(const std::string& path, const std::string& replacement)
{
    const std::string bytes = support::readBytes(replacement);
    fs::rename(replacement, path);
    return {false, {{path, bytes}}, "SELECT count(*) FROM answers", "1", ""};
}

class LostFile : public StudyFixture, public testing::WithParamInterface<Lost> {};

TEST_P(LostFile, TakesNoMoreAnswersAndSaysSo)
{
    const Lost& c = GetParam();
    std::string real = path;
    if (c.throughLink) {
        real = elsewhere(folder.path());
        fs::create_symlink(real, path);
    }
    auto db = open();
    answer(*db, {1, 0, 0}, u"hablo", Outcome::Right, T);
    answer(*db, {1, 0, 1}, u"hablas", Outcome::Wrong, T + 60);
    // The file opened, as the connection still has it: whole without a
    // journal between answers.
    const support::HeldFile heldFile(real);
    ASSERT_TRUE(heldFile.held());
    EXPECT_FALSE(anyJournalBeside(real));

    const AtName atName = c.act(path, folder.path());
    const std::string detail = [&] {
        try {
            answer(*db, {1, 0, 2}, u"habla", Outcome::Right, T + 120);
        } catch (const StudyError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
            return std::string(error.what());
        }
        ADD_FAILURE() << "an answer went into the lost file";
        return std::string();
    }();
    if (c.kind == StudyError::Kind::Replaced) {
        EXPECT_EQ(StudyError(c.kind, "").message(),
            "学習記録のファイルが削除されたか、置き換えられました。練習は記録せずに続けます。");
    }
    // From then on it stays refused, for writing and for reading.
    EXPECT_THROW(answer(*db, {1, 0, 3}, u"hablamos", Outcome::Right, T + 180), StudyError);
    EXPECT_THROW(db->syncAnswer({1, 0, 0}, u"hablé"), StudyError);
    EXPECT_THROW(db->answerCount(), StudyError);
    db.reset();

    // The file opened has the two answers, not a third.
    const std::string copy = folder.file("copy.sqlite");
    support::writeBytes(copy, heldFile.bytes());
    EXPECT_EQ(RawSqlite(copy).value("SELECT count(*) FROM answers"), "2") << detail;

    if (atName.gone) {
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(anyJournalBeside(path));
    }
    for (const auto& [file, bytes] : atName.unchanged)
        EXPECT_EQ(support::readBytes(file), bytes) << file;
    if (!atName.query.empty()) {
        RawSqlite there(atName.where.empty() ? path : atName.where);
        EXPECT_EQ(there.value(atName.query), atName.result);
        EXPECT_EQ(there.value("PRAGMA integrity_check"), "ok");
    }
}

INSTANTIATE_TEST_SUITE_P(Each, LostFile,
    testing::Values(
        Lost{"Deleted", false,
            [](const std::string& path, const std::string&) {
                fs::remove(path);
                return nothingThere();
            },
            StudyError::Kind::Replaced},
        Lost{"DeletedWithItsJournals", false,
            [](const std::string& path, const std::string&) {
                for (const char* suffix : {"", "-wal", "-shm"})
                    fs::remove(path + suffix);
                return nothingThere();
            },
            StudyError::Kind::Replaced},
        Lost{"MovedAway", false,
            [](const std::string& path, const std::string& folder) {
                fs::rename(path, folder + "/moved.sqlite");
                AtName atName = nothingThere();
                atName.query = "SELECT count(*) FROM answers";
                atName.result = "2";
                atName.where = folder + "/moved.sqlite";
                return atName;
            },
            StudyError::Kind::Replaced},
        Lost{"ReplacedByAnother", false,
            [](const std::string& path, const std::string& folder) { return replacedBy(path, another(folder)); },
            StudyError::Kind::Replaced},
        // A copy has the same bytes in another file.
        Lost{"ReplacedByItsCopy", false,
            [](const std::string& path, const std::string& folder) {
                const std::string copy = folder + "/copy-of-it";
                fs::copy_file(path, copy);
                // Its answers are all in it: the file alone is whole.
                AtName atName = replacedBy(path, copy);
                atName.result = "2";
                return atName;
            },
            StudyError::Kind::Replaced},
        // The new file's answers are partly in its own WAL: that WAL is
        // not this connection's to fold in or remove.
        Lost{"ReplacedWithItsOwnWal", false,
            [](const std::string& path, const std::string& folder) {
                const std::string other = another(folder);
                {
                    RawSqlite raw(other);
                    raw.exec("PRAGMA journal_mode = WAL");
                    int keep = 1;
                    sqlite3_file_control(raw.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
                    sqlite3_db_config(raw.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                    raw.exec("INSERT INTO answers(item, answered_at, outcome, typed, quality)"
                             " VALUES(48, 1800000000, 0, 'x', 5)");
                }
                const std::string walBytes = support::readBytes(other + "-wal");
                EXPECT_FALSE(walBytes.empty());
                fs::rename(other + "-wal", path + "-wal");
                if (fs::exists(other + "-shm"))
                    fs::rename(other + "-shm", path + "-shm");
                AtName atName = replacedBy(path, other);
                atName.unchanged.emplace_back(path + "-wal", walBytes);
                atName.result = "2";
                return atName;
            },
            StudyError::Kind::Replaced},
        Lost{"LinkPointedElsewhere", true,
            [](const std::string& path, const std::string& folder) {
                const std::string other = another(folder);
                const std::string bytes = support::readBytes(other);
                fs::remove(path);
                fs::create_symlink(other, path);
                return AtName{false, {{other, bytes}}, "SELECT count(*) FROM answers", "1", ""};
            },
            StudyError::Kind::Replaced},
        Lost{"GivenASecondName", false,
            [](const std::string& path, const std::string& folder) {
                fs::create_hard_link(path, folder + "/second-name.sqlite");
                return AtName{};
            },
            StudyError::Kind::Linked}),
    support::caseName);

} // namespace
