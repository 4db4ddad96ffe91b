#include "StudyDatabase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <unordered_set>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Statement.h"
#include "Transaction.h"

namespace study {

namespace {

// Each step takes the layout from version i to i + 1. A new database runs
// them all; an old one runs those it lacks. Steps are never changed once
// released: a change is a new step.
const char* const migrations[] = {
    // 1: schedules and answers.
    "CREATE TABLE items("
    "  id INTEGER PRIMARY KEY," // Item::code(): record * 48 + tense * 6 + person
    "  answer TEXT NOT NULL," // the table's form the schedule is for
    "  repetitions INTEGER NOT NULL,"
    "  easiness INTEGER NOT NULL," // SM-2's E-Factor in hundredths
    "  interval_days INTEGER NOT NULL,"
    "  reviewed_at INTEGER NOT NULL," // unix seconds
    "  due INTEGER NOT NULL);"
    "CREATE INDEX items_due ON items(due);"
    "CREATE TABLE answers("
    "  id INTEGER PRIMARY KEY,"
    "  item INTEGER NOT NULL,"
    "  answered_at INTEGER NOT NULL,"
    "  outcome INTEGER NOT NULL," // Outcome: 0 right, 1 right but for an accent, 2 wrong
    "  typed TEXT NOT NULL);",
    // 2: same-day repeats of items answered below quality 4, the quality
    // each answer was scheduled with (the accent setting can change), and
    // the history read by time for the chart. Earlier answers get the
    // quality their outcome has with accents counted as right.
    "ALTER TABLE items ADD COLUMN repeat_today INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE answers ADD COLUMN quality INTEGER NOT NULL DEFAULT 0;"
    "UPDATE answers SET quality = CASE outcome WHEN 0 THEN 5 WHEN 1 THEN 3 ELSE 1 END;"
    "CREATE INDEX answers_time ON answers(answered_at);",
    // 3: which forms of each verb have a schedule, one row a verb, so the
    // drill finds the new items by reading at most 32,767 rows rather than
    // every scheduled item; and the history by time with what the chart
    // needs in the index.
    "CREATE TABLE verbs("
    "  record INTEGER PRIMARY KEY,"
    "  scheduled INTEGER NOT NULL);" // bit Item::form() set for each item in items
    "INSERT INTO verbs(record, scheduled) SELECT id / 48, sum(1 << (id % 48)) FROM items GROUP BY id / 48;"
    // The chart reads days, tenses and outcomes from the index alone.
    "DROP INDEX answers_time;"
    "CREATE INDEX answers_time ON answers(answered_at, item, outcome);",
    // 4: FSRS. Items keep its memory state, set after this step by
    // replaying each item's answers (replayAll), and when their schedule
    // began, for the cap on new items a day. Answers keep their grade, from
    // the quality they were scheduled with (5 Good, 3 Hard, lower Again),
    // and their mistake class: wrong answers of the time were not told
    // apart, so they are Other. Answers are read by item for replays (the
    // grade in the index: half the time of a replay of every item), by
    // class for the weak items, and the chart reads classes from the
    // index by time. The old quality stays 0 in answers from now on.
    "ALTER TABLE answers ADD COLUMN grade INTEGER NOT NULL DEFAULT 1;" // Grade: 1 Again .. 4 Easy
    "ALTER TABLE answers ADD COLUMN mistake INTEGER NOT NULL DEFAULT 0;" // Mistake
    "UPDATE answers SET grade = CASE WHEN quality >= 4 THEN 3 WHEN quality = 3 THEN 2 ELSE 1 END,"
    "  mistake = CASE outcome WHEN 0 THEN 0 WHEN 1 THEN 1 ELSE 7 END;"
    "CREATE INDEX answers_item ON answers(item, answered_at, grade);"
    "CREATE INDEX answers_mistake ON answers(mistake, answered_at, item);"
    "DROP INDEX answers_time;"
    "CREATE INDEX answers_time ON answers(answered_at, item, outcome, mistake);"
    "CREATE TABLE items_fsrs("
    "  id INTEGER PRIMARY KEY," // Item::code()
    "  answer TEXT NOT NULL,"
    "  state INTEGER NOT NULL," // CardState
    "  stability REAL NOT NULL,"
    "  difficulty REAL NOT NULL,"
    "  step INTEGER NOT NULL,"
    "  reps INTEGER NOT NULL,"
    "  lapses INTEGER NOT NULL,"
    "  scheduled_days INTEGER NOT NULL,"
    "  reviewed_at INTEGER NOT NULL," // unix seconds of the last answer
    "  due INTEGER NOT NULL,"
    "  first_answered INTEGER NOT NULL);" // unix seconds of the schedule's first answer
    "INSERT INTO items_fsrs SELECT id, answer, 0, 0, 0, 0, 0, 0, 0, reviewed_at, due,"
    "  coalesce((SELECT min(answered_at) FROM answers WHERE answers.item = items.id), reviewed_at) FROM items;"
    "DROP TABLE items;"
    "ALTER TABLE items_fsrs RENAME TO items;"
    "CREATE INDEX items_due ON items(due);"
    "CREATE INDEX items_first ON items(first_answered);",
    // 5: two machines. Each answer gets an id unique across machines
    // (new ones 128 random bits) and the form it was given for, so that
    // another machine can replay the schedule from answers alone; a
    // schedule dropped for an edited form is a restart, a fact of its own;
    // and the other machines' files keep how far they were read. Earlier
    // answers get an id made of what they are, the same on every machine
    // that brings the same file up to date, so that two such copies count
    // once; their form is the schedule's where they belong to it, and
    // none ('', which schedules nothing) before it.
    "ALTER TABLE answers ADD COLUMN uid TEXT;"
    "ALTER TABLE answers ADD COLUMN form TEXT NOT NULL DEFAULT '';"
    "UPDATE answers SET uid = printf('e%d-%d-%d-%d-%d-%d-%s', id, item, answered_at, outcome, grade, mistake,"
    "  hex(typed)),"
    "  form = coalesce((SELECT answer FROM items WHERE items.id = answers.item"
    "    AND answers.answered_at >= items.first_answered), '');"
    "CREATE UNIQUE INDEX answers_uid ON answers(uid);"
    "CREATE TABLE restarts("
    "  id INTEGER PRIMARY KEY,"
    "  uid TEXT NOT NULL UNIQUE,"
    "  item INTEGER NOT NULL,"
    "  at INTEGER NOT NULL," // unix seconds
    "  form TEXT NOT NULL);" // the table's form the schedules after it are for
    "CREATE INDEX restarts_item ON restarts(item, at);"
    "CREATE TABLE sources("
    "  name TEXT PRIMARY KEY," // the other file's name in the folder
    "  answers INTEGER NOT NULL," // the last of its answers' row ids taken in
    "  restarts INTEGER NOT NULL);",
};
static_assert(std::size(migrations) == StudyDatabase::SchemaVersion);
// The step after which every item's memory state is replayed from its
// answers: SQL cannot compute it.
constexpr int FsrsStep = 4;

// The tables each layout version has, by name in order: how a database of
// an earlier Tavorin, made before the application_id, is told from another
// program's.
const std::vector<std::u16string> tablesOf[] = {
    {},
    {u"answers", u"items"},
    {u"answers", u"items"},
    {u"answers", u"items", u"verbs"},
    {u"answers", u"items", u"verbs"},
    {u"answers", u"items", u"restarts", u"sources", u"verbs"},
};
static_assert(std::size(tablesOf) == StudyDatabase::SchemaVersion + 1);

std::int64_t dayOf(std::int64_t time, int utcOffsetSeconds)
{
    const std::int64_t local = time + utcOffsetSeconds;
    return local >= 0 ? local / Day : -((-local + Day - 1) / Day);
}

} // namespace

namespace {

// Renames `from` to `to` unless `to` is there; false when it did not.
bool renameNew(const std::string& from, const std::string& to)
{
    std::error_code error;
    if (std::filesystem::exists(to, error) || error)
        return false;
    std::filesystem::rename(from, to, error);
    return !error;
}

} // namespace

std::unique_ptr<StudyDatabase> StudyDatabase::openBeside(
    const std::string& dataFile, std::string_view machine, std::vector<std::string>* passedOver)
{
    const std::string own = pathBeside(dataFile, machine);
    std::error_code error;
    std::filesystem::create_directory(folderBeside(dataFile), error);
    if (error)
        throw StudyError(StudyError::Kind::CannotOpen, folderBeside(dataFile) + ": " + error.message());
    // The earlier single database moves into the folder with its WAL (the
    // WAL first: a kill between the two leaves the answers by one name or
    // the other, and the next start finishes); its index SQLite makes anew.
    const std::string earlier = earlierPathBeside(dataFile);
    std::optional<std::string> setAside;
    if (std::filesystem::is_regular_file(earlier, error) && !std::filesystem::is_symlink(earlier, error)) {
        std::string to = own;
        if (std::filesystem::exists(own, error)) {
            for (int n = 1; n < 1000; ++n) {
                to = (std::filesystem::path(folderBeside(dataFile))
                         / (std::string(machine) + "-earlier-" + std::to_string(n) + Extension))
                         .string();
                if (!std::filesystem::exists(to, error) && !std::filesystem::exists(to + "-wal", error))
                    break;
            }
            setAside = to;
        }
        if (std::filesystem::exists(earlier + "-wal", error))
            renameNew(earlier + "-wal", to + "-wal");
        if (renameNew(earlier, to))
            std::filesystem::remove(earlier + "-shm", error);
        if (setAside) // brought up to date once, by this machine, whose name it has
            StudyDatabase{*setAside};
    }
    auto database = std::make_unique<StudyDatabase>(own);
    database->gather(othersBeside(dataFile, machine), passedOver);
    return database;
}

std::optional<StudyDatabase::FileId> StudyDatabase::fileAt(const char* path)
{
    struct stat file {};
    if (::stat(path, &file) != 0)
        return std::nullopt;
    return FileId{static_cast<unsigned long long>(file.st_dev), static_cast<unsigned long long>(file.st_ino),
        static_cast<unsigned long long>(file.st_nlink)};
}

StudyDatabase::StudyDatabase(const std::string& path, Access access)
    : path_(path)
{
    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(path_.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    try {
        if (rc != SQLITE_OK)
            Statement::fail(db_, path_, rc);
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, BusyTimeoutMilliseconds);
        // SQLite has the file open now (made it, if new). A second name
        // would have journals of its own, and two writers would corrupt
        // the file between them.
        const std::optional<FileId> file = fileAt(path_.c_str());
        if (!file)
            throw StudyError(StudyError::Kind::CannotOpen, path_ + ": " + std::strerror(errno));
        if (file->names > 1)
            throw StudyError(
                StudyError::Kind::Linked, path_ + ": the file has " + std::to_string(file->names) + " names");
        file_ = *file;
        // And it is the file SQLite opened, not one put there since.
        int moved = 0;
        if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
            throw StudyError(StudyError::Kind::Replaced, path_ + ": replaced while opened");
        readOnly_ = access == Access::ReadOnly;
        configure(access);
    } catch (...) {
        sqlite3_close_v2(db_);
        throw;
    }
}

StudyDatabase::~StudyDatabase()
{
    release();
}

void StudyDatabase::checkName()
{
    if (lost_)
        throw *lost_;
    const std::optional<FileId> file = fileAt(path_.c_str());
    if (file && file->same(file_) && file->names == 1)
        return;
    if (!file)
        lost_.emplace(StudyError::Kind::Replaced, path_ + ": " + std::strerror(errno));
    else if (!file->same(file_))
        lost_.emplace(StudyError::Kind::Replaced, path_ + ": another file has the name now");
    else
        lost_.emplace(StudyError::Kind::Linked, path_ + ": the file has " + std::to_string(file->names) + " names");
    // Between transactions the file opened is whole and no journal of its
    // is left: what has the name now, with whatever is beside it, is
    // another's and stays as it is.
    release();
    throw *lost_;
}

void StudyDatabase::release()
{
    // Statements first: closing checkpoints the WAL into the database and
    // removes it when this is the last connection.
    selectItem_.reset();
    upsertItem_.reset();
    deleteItem_.reset();
    insertAnswer_.reset();
    due_.reset();
    dueAfter_.reset();
    scheduled_.reset();
    markVerb_.reset();
    unmarkVerb_.reset();
    dueBefore_.reset();
    dueBetween_.reset();
    results_.reset();
    history_.reset();
    count_.reset();
    itemCount_.reset();
    dueFrom_.reset();
    dataVersion_.reset();
    newItems_.reset();
    weakAnswers_.reset();
    laterAnswers_.reset();
    mistakes_.reset();
    reviews_.reset();
    updateMemory_.reset();
    insertRestart_.reset();
    events_.reset();
    dropItem_.reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

namespace {

std::int64_t pragma(sqlite3* db, const std::string& path, const char* sql)
{
    Statement statement(db, path, sql);
    Statement::Run run(statement);
    return run.step() ? run.integer(0) : 0;
}

// What a database says of itself, read without writing anything.
struct Layout {
    std::int64_t applicationId = 0;
    std::int64_t version = 0;
    std::int64_t objects = 0; // everything in the schema, SQLite's own too
    std::vector<std::u16string> tables; // but for SQLite's own, by name
};

Layout layoutOf(sqlite3* db, const std::string& path)
{
    Layout layout;
    // The first read tells a file that is no database.
    layout.applicationId = pragma(db, path, "PRAGMA application_id");
    layout.version = pragma(db, path, "PRAGMA user_version");
    layout.objects = pragma(db, path, "SELECT count(*) FROM sqlite_schema");
    Statement tables(db, path,
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    Statement::Run run(tables);
    while (run.step())
        layout.tables.push_back(run.text(0));
    return layout;
}

enum class Owner {
    Nobody,  // new, or empty
    Earlier, // a Tavorin from before the application_id
    Tavorin,
    Other,
};

Owner ownerOf(const Layout& layout)
{
    if (layout.applicationId == StudyDatabase::ApplicationId)
        return Owner::Tavorin;
    if (layout.applicationId != 0)
        return Owner::Other;
    if (layout.objects == 0 && layout.version == 0)
        return Owner::Nobody;
    // Every Tavorin that knows a later layout marks its databases.
    if (layout.version >= 1 && layout.version <= StudyDatabase::SchemaVersion
        && layout.tables == tablesOf[layout.version])
        return Owner::Earlier;
    return Owner::Other;
}

// Refuses another program's database and a later layout, before anything
// is written to them.
Owner check(const Layout& layout, const std::string& path)
{
    const Owner owner = ownerOf(layout);
    if (owner == Owner::Other)
        throw StudyError(StudyError::Kind::Foreign,
            path + ": application_id " + std::to_string(layout.applicationId) + ", user_version "
                + std::to_string(layout.version) + ", " + std::to_string(layout.tables.size())
                + " tables: not a Tavorin study database");
    if (layout.version < 0)
        throw StudyError(StudyError::Kind::Damaged, path + ": layout version " + std::to_string(layout.version));
    if (layout.version > StudyDatabase::SchemaVersion)
        throw StudyError(StudyError::Kind::TooNew,
            path + ": layout version " + std::to_string(layout.version) + ", this program knows up to "
                + std::to_string(StudyDatabase::SchemaVersion));
    return owner;
}

} // namespace

void StudyDatabase::configure(Access access)
{
    // Read before anything is written: another program's file and a later
    // layout must be left exactly as they are.
    const Layout layout = layoutOf(db_, path_);
    const Owner owner = check(layout, path_);
    if (access == Access::ReadWrite) {
        Statement::exec(db_, path_, "PRAGMA journal_mode=DELETE");
        Statement::exec(db_, path_, "PRAGMA synchronous=FULL");
    }
    // A database that cannot be written is read as it is, mark or none.
    if (layout.version < SchemaVersion || (owner != Owner::Tavorin && access == Access::ReadWrite))
        migrate();
    Statement tables(
        db_, path_, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('items', 'answers', 'verbs')");
    Statement::Run run(tables);
    if (!run.step() || run.integer(0) != 3)
        throw StudyError(StudyError::Kind::Damaged, path_ + ": its tables are missing");
}

void StudyDatabase::migrate()
{
    Transaction transaction(db_, path_);
    // Another program may have changed it since the first look.
    const Layout layout = layoutOf(db_, path_);
    check(layout, path_);
    for (auto step = layout.version; step < SchemaVersion; ++step) {
        Statement::exec(db_, path_, migrations[step]);
        if (step + 1 == FsrsStep)
            replayAll();
    }
    Statement::exec(db_, path_, ("PRAGMA application_id = " + std::to_string(ApplicationId)).c_str());
    Statement::exec(db_, path_, ("PRAGMA user_version = " + std::to_string(SchemaVersion)).c_str());
    transaction.commit();
}

Statement& StudyDatabase::prepared(std::unique_ptr<Statement>& slot, const char* sql)
{
    if (lost_)
        throw *lost_;
    if (!slot)
        slot = std::make_unique<Statement>(db_, path_, sql);
    return *slot;
}

void StudyDatabase::setParameters(const FsrsParameters& parameters)
{
    fsrs_ = Fsrs(parameters);
}

namespace {

// A grade as stored; a damaged row's counts as Again rather than indexing
// past the weights.
Grade gradeAt(std::int64_t stored)
{
    return stored >= 1 && stored <= 4 ? static_cast<Grade>(stored) : Grade::Again;
}

Mistake mistakeAt(std::int64_t stored)
{
    return stored >= 0 && stored < MistakeCount ? static_cast<Mistake>(stored) : Mistake::Other;
}

CardState cardStateAt(std::int64_t stored)
{
    return stored >= 0 && stored <= 3 ? static_cast<CardState>(stored) : CardState::New;
}

constexpr const char* UpsertItem = "INSERT OR REPLACE INTO items(id, answer, state, stability, difficulty, step, reps,"
                                   " lapses, scheduled_days, reviewed_at, due, first_answered)"
                                   " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

} // namespace

std::optional<ItemState> StudyDatabase::state(const Item& item)
{
    Statement::Run run(prepared(selectItem_,
        "SELECT answer, state, stability, difficulty, step, reps, lapses, scheduled_days, reviewed_at, due,"
        " first_answered FROM items WHERE id = ?"));
    run.bind(item.code());
    if (!run.step())
        return std::nullopt;
    ItemState state{item, run.text(0), {}, run.integer(10)};
    MemoryState& m = state.memory;
    m.state = cardStateAt(run.integer(1));
    m.stability = run.real(2);
    m.difficulty = run.real(3);
    m.step = static_cast<int>(run.integer(4));
    m.reps = static_cast<int>(run.integer(5));
    m.lapses = static_cast<int>(run.integer(6));
    m.scheduledDays = static_cast<int>(run.integer(7));
    m.lastReview = run.integer(8);
    m.due = run.integer(9);
    return state;
}

ItemState StudyDatabase::recordAnswer(const Answer& answer)
{
    if (!answer.item.valid())
        throw std::invalid_argument("study: no such item");
    if (gradeAt(static_cast<int>(answer.grade)) != answer.grade)
        throw std::invalid_argument("study: no such grade");
    if (mistakeAt(static_cast<int>(answer.mistake)) != answer.mistake)
        throw std::invalid_argument("study: no such mistake class");
    checkName();
    Transaction transaction(db_, path_);
    std::optional<ItemState> before = state(answer.item);
    const bool scheduled = before.has_value();
    if (before && before->answer != answer.form)
        before.reset(); // the form was edited: its schedule starts again
    const std::int64_t code = answer.item.code();
    ItemState after{answer.item, std::u16string(answer.form),
        fsrs_.review(before ? before->memory : MemoryState{}, answer.grade, answer.at),
        before ? before->firstAnswered : answer.at};
    {
        Statement::Run run(prepared(upsertItem_, UpsertItem));
        const MemoryState& m = after.memory;
        run.bind(code).bind(answer.form).bind(static_cast<int>(m.state)).bindReal(m.stability).bindReal(m.difficulty);
        run.bind(m.step).bind(m.reps).bind(m.lapses).bind(m.scheduledDays).bind(m.lastReview).bind(m.due);
        run.bind(after.firstAnswered);
        run.step();
    }
    {
        Statement::Run run(prepared(insertAnswer_,
            "INSERT INTO answers(uid, item, answered_at, outcome, typed, grade, mistake, form)"
            " VALUES(lower(hex(randomblob(16))), ?, ?, ?, ?, ?, ?, ?)"));
        run.bind(code).bind(answer.at).bind(static_cast<int>(answer.outcome)).bind(answer.typed);
        run.bind(static_cast<int>(answer.grade)).bind(static_cast<int>(answer.mistake)).bind(answer.form);
        run.step();
    }
    if (!scheduled) {
        Statement::Run run(prepared(markVerb_,
            "INSERT INTO verbs(record, scheduled) VALUES(?, ?)"
            " ON CONFLICT(record) DO UPDATE SET scheduled = scheduled | excluded.scheduled"));
        run.bind(answer.item.row()).bind(std::int64_t(1) << answer.item.slot());
        run.step();
    }
    transaction.commit();
    return after;
}

bool StudyDatabase::syncAnswer(const Item& item, std::u16string_view form)
{
    checkName();
    const std::optional<ItemState> current = state(item);
    if (!current || current->answer == form)
        return false;
    Transaction transaction(db_, path_);
    {
        Statement::Run run(prepared(deleteItem_, "DELETE FROM items WHERE id = ? AND answer <> ?"));
        run.bind(item.code()).bind(form);
        run.step();
    }
    const bool dropped = sqlite3_changes(db_) > 0;
    if (dropped) {
        Statement::Run run(prepared(unmarkVerb_, "UPDATE verbs SET scheduled = scheduled & ~? WHERE record = ?"));
        run.bind(std::int64_t(1) << item.slot()).bind(item.row());
        run.step();
        // For the other machines' replays: the schedule ended here.
        Statement::Run restart(prepared(insertRestart_,
            "INSERT INTO restarts(uid, item, at, form) VALUES(lower(hex(randomblob(16))), ?, ?, ?)"));
        restart.bind(item.code()).bind(std::max(current->memory.lastReview, std::int64_t(0))).bind(form);
        restart.step();
    }
    transaction.commit();
    return dropped;
}

std::vector<DueItem> StudyDatabase::dueItems(
    std::int64_t now, int limit, const std::optional<DueItem>& after, std::int64_t firstCode, std::int64_t endCode)
{
    std::vector<DueItem> items;
    auto read = [&](Statement::Run& run) {
        while (run.step())
            items.push_back({Item::fromCode(run.integer(0)), run.integer(1)});
    };
    if (after) {
        Statement::Run run(prepared(dueAfter_,
            "SELECT id, due FROM items WHERE due <= ? AND (due, id) > (?, ?) AND id >= ? AND id < ?"
            " ORDER BY due, id LIMIT ?"));
        run.bind(now).bind(after->due).bind(after->item.code()).bind(firstCode).bind(endCode).bind(limit);
        read(run);
    } else {
        Statement::Run run(prepared(due_,
            "SELECT id, due FROM items WHERE due <= ? AND id >= ? AND id < ? ORDER BY due, id LIMIT ?"));
        run.bind(now).bind(firstCode).bind(endCode).bind(limit);
        read(run);
    }
    return items;
}

std::vector<ScheduledForms> StudyDatabase::scheduledForms(int firstRecord, int lastRecord)
{
    std::vector<ScheduledForms> verbs;
    Statement::Run run(prepared(scheduled_,
        "SELECT record, scheduled FROM verbs WHERE record >= ? AND record <= ? AND scheduled <> 0 ORDER BY record"));
    run.bind(firstRecord).bind(lastRecord);
    while (run.step())
        verbs.push_back({static_cast<int>(run.integer(0)), static_cast<std::uint64_t>(run.integer(1))});
    return verbs;
}

std::vector<int> StudyDatabase::dueByDay(std::int64_t now, int days, int utcOffsetSeconds)
{
    std::vector<int> counts(static_cast<std::size_t>(std::max(days, 0)), 0);
    if (days <= 0)
        return counts;
    const std::int64_t today = dayOf(now, utcOffsetSeconds);
    // Day d starts at this many seconds of unix time.
    auto start = [&](std::int64_t day) { return day * Day - utcOffsetSeconds; };
    // Counted in the index, a range per day, without reading the rows.
    // Today's are every item but those due later, whichever side has the
    // fewer entries to step over: the whole index is counted by its pages
    // alone, and a learner's items are mostly overdue or mostly ahead.
    std::int64_t items = 0;
    {
        Statement::Run run(prepared(itemCount_, "SELECT count(*) FROM items"));
        items = run.step() ? run.integer(0) : 0;
    }
    std::int64_t later = items / 2 + 1;
    {
        Statement::Run run(prepared(dueFrom_, "SELECT count(*) FROM (SELECT 1 FROM items WHERE due >= ? LIMIT ?)"));
        run.bind(start(today + 1)).bind(items / 2 + 1);
        later = run.step() ? run.integer(0) : 0;
    }
    if (later <= items / 2) {
        counts[0] = static_cast<int>(items - later);
    } else {
        Statement::Run overdue(prepared(dueBefore_, "SELECT count(*) FROM items WHERE due < ?"));
        overdue.bind(start(today + 1));
        counts[0] = overdue.step() ? static_cast<int>(overdue.integer(0)) : 0;
    }
    for (int d = 1; d < days; ++d) {
        Statement::Run run(prepared(dueBetween_, "SELECT count(*) FROM items WHERE due >= ? AND due < ?"));
        run.bind(start(today + d)).bind(start(today + d + 1));
        counts[static_cast<std::size_t>(d)] = run.step() ? static_cast<int>(run.integer(0)) : 0;
    }
    return counts;
}

std::vector<DayResults> StudyDatabase::resultsByDay(std::int64_t from, std::int64_t to, int utcOffsetSeconds)
{
    std::vector<DayResults> results;
    // From the index alone, in time order, so each day's cells are the last
    // ones made. (Grouping in SQL sorts, and took three times as long.)
    Statement::Run run(prepared(results_,
        "SELECT answered_at, item, outcome FROM answers WHERE answered_at >= ? AND answered_at < ? ORDER BY answered_at"));
    run.bind(from).bind(to);
    std::size_t dayStart = 0;
    while (run.step()) {
        const std::int64_t day = dayOf(run.integer(0), utcOffsetSeconds);
        const int tense = Item::fromCode(run.integer(1)).tense;
        if (results.empty() || results.back().day != day)
            dayStart = results.size();
        DayResults* cell = nullptr;
        for (std::size_t i = dayStart; i < results.size(); ++i)
            if (results[i].tense == tense)
                cell = &results[i];
        if (!cell) {
            results.push_back({day, tense, 0, 0, 0});
            cell = &results.back();
        }
        switch (static_cast<Outcome>(run.integer(2))) {
        case Outcome::Right: ++cell->right; break;
        case Outcome::AccentOnly: ++cell->accentOnly; break;
        case Outcome::Wrong: ++cell->wrong; break;
        }
    }
    std::stable_sort(results.begin(), results.end(),
        [](const DayResults& a, const DayResults& b) { return a.day != b.day ? a.day < b.day : a.tense < b.tense; });
    return results;
}

std::vector<HistoryEntry> StudyDatabase::history(std::int64_t from, std::int64_t to)
{
    std::vector<HistoryEntry> entries;
    Statement::Run run(prepared(history_,
        "SELECT item, answered_at, outcome, grade, mistake, typed FROM answers"
        " WHERE answered_at >= ? AND answered_at < ?"
        " ORDER BY answered_at, id"));
    run.bind(from).bind(to);
    while (run.step())
        entries.push_back({Item::fromCode(run.integer(0)), run.integer(1), static_cast<Outcome>(run.integer(2)),
            gradeAt(run.integer(3)), mistakeAt(run.integer(4)), run.text(5)});
    return entries;
}

std::int64_t StudyDatabase::answerCount()
{
    Statement::Run run(prepared(count_, "SELECT count(*) FROM answers"));
    return run.step() ? run.integer(0) : 0;
}

StudyDatabase::Version StudyDatabase::version()
{
    Statement::Run run(prepared(dataVersion_, "PRAGMA data_version"));
    return {run.step() ? run.integer(0) : 0, static_cast<std::int64_t>(sqlite3_total_changes64(db_))};
}

int StudyDatabase::newItemsSince(std::int64_t from)
{
    Statement::Run run(prepared(newItems_, "SELECT count(*) FROM items WHERE first_answered >= ?"));
    run.bind(from);
    return run.step() ? static_cast<int>(run.integer(0)) : 0;
}

std::vector<Item> StudyDatabase::weakItems(
    Mistake kind, std::int64_t since, int limit, std::int64_t firstCode, std::int64_t endCode)
{
    std::vector<Item> items;
    if (limit <= 0)
        return items;
    // Answers of the class, newest first, from the index by class and
    // time; each item's newest is the one that counts, and it is one of
    // its last three when fewer than three answers came after it.
    std::unordered_set<std::int64_t> seen;
    Statement::Run run(prepared(weakAnswers_,
        "SELECT item, answered_at, id FROM answers WHERE mistake = ? AND answered_at >= ? AND item >= ? AND item < ?"
        " ORDER BY answered_at DESC"));
    run.bind(static_cast<int>(kind)).bind(since).bind(firstCode).bind(endCode);
    while (static_cast<int>(items.size()) < limit && run.step()) {
        const std::int64_t code = run.integer(0);
        if (!seen.insert(code).second)
            continue;
        Statement::Run later(prepared(laterAnswers_,
            "SELECT count(*) FROM (SELECT 1 FROM answers WHERE item = ? AND (answered_at, id) > (?, ?) LIMIT 3)"));
        later.bind(code).bind(run.integer(1)).bind(run.integer(2));
        if (later.step() && later.integer(0) < 3)
            items.push_back(Item::fromCode(code));
    }
    return items;
}

std::vector<DayMistakes> StudyDatabase::mistakesByDay(std::int64_t from, std::int64_t to, int utcOffsetSeconds)
{
    std::vector<DayMistakes> days;
    Statement::Run run(prepared(mistakes_,
        "SELECT answered_at, mistake FROM answers WHERE answered_at >= ? AND answered_at < ? ORDER BY answered_at"));
    run.bind(from).bind(to);
    while (run.step()) {
        const std::int64_t day = dayOf(run.integer(0), utcOffsetSeconds);
        if (days.empty() || days.back().day != day)
            days.push_back({day, {}});
        ++days.back().counts[static_cast<std::size_t>(mistakeAt(run.integer(1)))];
    }
    return days;
}

std::vector<std::pair<std::int64_t, std::vector<Review>>> StudyDatabase::itemReviews()
{
    std::vector<std::pair<std::int64_t, std::vector<Review>>> items;
    // Items by key, each one's answers from the index by item and time.
    Statement::Run run(prepared(reviews_,
        "SELECT items.id, answers.answered_at, answers.grade FROM items JOIN answers"
        " ON answers.item = items.id AND answers.answered_at >= items.first_answered"
        " ORDER BY items.id, answers.answered_at, answers.id"));
    while (run.step()) {
        const std::int64_t code = run.integer(0);
        if (items.empty() || items.back().first != code)
            items.emplace_back(code, std::vector<Review>{});
        items.back().second.push_back({gradeAt(run.integer(2)), run.integer(1)});
    }
    return items;
}

std::vector<std::vector<Review>> StudyDatabase::reviewHistories()
{
    std::vector<std::vector<Review>> histories;
    for (auto& [code, reviews] : itemReviews())
        histories.push_back(std::move(reviews));
    return histories;
}

void StudyDatabase::replayAll()
{
    // Read first, written after: no read stays open across the writes.
    for (const auto& [code, reviews] : itemReviews()) {
        const MemoryState m = fsrs_.replay(reviews);
        Statement::Run run(prepared(updateMemory_,
            "UPDATE items SET state = ?, stability = ?, difficulty = ?, step = ?, reps = ?, lapses = ?,"
            " scheduled_days = ?, reviewed_at = ?, due = ? WHERE id = ?"));
        run.bind(static_cast<int>(m.state)).bindReal(m.stability).bindReal(m.difficulty).bind(m.step).bind(m.reps);
        run.bind(m.lapses).bind(m.scheduledDays).bind(m.lastReview).bind(m.due).bind(code);
        run.step();
    }
}

namespace {

// One answer or restart of another machine's file, as read there.
struct OtherRow {
    std::u16string uid;
    std::int64_t item = 0;
    std::int64_t at = 0;
    std::int64_t outcome = 0;
    std::u16string typed;
    std::int64_t grade = 0;
    std::int64_t mistake = 0;
    std::u16string form;
};

struct OtherRows {
    std::vector<OtherRow> answers;
    std::vector<OtherRow> restarts;
    std::int64_t lastAnswer = 0;
    std::int64_t lastRestart = 0;
};

// Reads another machine's rows after the marks, read only, in one read
// transaction; none when the file cannot be read as a database of this
// layout now.
std::optional<OtherRows> readOther(const std::string& path, std::int64_t answersMark, std::int64_t restartsMark)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, StudyDatabase::BusyTimeoutMilliseconds);
    std::optional<OtherRows> rows;
    try {
        Statement::exec(db, path, "BEGIN");
        const std::int64_t version = pragma(db, path, "PRAGMA user_version");
        if (pragma(db, path, "PRAGMA application_id") == StudyDatabase::ApplicationId && version >= 5
            && version <= StudyDatabase::SchemaVersion) {
            OtherRows read;
            read.lastAnswer = pragma(db, path, "SELECT coalesce(max(id), 0) FROM answers");
            read.lastRestart = pragma(db, path, "SELECT coalesce(max(id), 0) FROM restarts");
            // A file made anew since (fewer rows than were read) is read
            // from its start: the ids tell what is in already.
            if (read.lastAnswer < answersMark)
                answersMark = 0;
            if (read.lastRestart < restartsMark)
                restartsMark = 0;
            {
                Statement answers(db, path,
                    "SELECT uid, item, answered_at, outcome, typed, grade, mistake, form FROM answers"
                    " WHERE id > ? AND id <= ? AND uid IS NOT NULL ORDER BY id");
                Statement::Run run(answers);
                run.bind(answersMark).bind(read.lastAnswer);
                while (run.step())
                    read.answers.push_back({run.text(0), run.integer(1), run.integer(2), run.integer(3), run.text(4),
                        run.integer(5), run.integer(6), run.text(7)});
            }
            {
                Statement restarts(db, path, "SELECT uid, item, at, form FROM restarts WHERE id > ? AND id <= ? ORDER BY id");
                Statement::Run run(restarts);
                run.bind(restartsMark).bind(read.lastRestart);
                while (run.step())
                    read.restarts.push_back({run.text(0), run.integer(1), run.integer(2), 0, {}, 0, 0, run.text(3)});
            }
            rows = std::move(read);
        }
    } catch (const StudyError&) {
        rows.reset();
    }
    sqlite3_close_v2(db);
    return rows;
}

} // namespace

std::int64_t StudyDatabase::gather(const std::vector<std::string>& others, std::vector<std::string>* passedOver)
{
    checkName();
    if (readOnly_)
        return 0;
    Transaction transaction(db_, path_);
    std::vector<std::int64_t> items;
    std::int64_t added = 0;
    std::vector<std::string> unread;
    for (const std::string& other : others)
        if (!gatherFrom(other, items, added))
            unread.push_back(other);
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (const std::int64_t code : items)
        replayItem(code);
    transaction.commit();
    if (passedOver)
        *passedOver = std::move(unread);
    return added;
}

bool StudyDatabase::gatherFrom(const std::string& other, std::vector<std::int64_t>& items, std::int64_t& added)
{
    const std::string name = std::filesystem::path(other).filename().string();
    bool known = false;
    std::int64_t answersMark = 0;
    std::int64_t restartsMark = 0;
    {
        Statement marks(db_, path_, "SELECT answers, restarts FROM sources WHERE name = ?");
        Statement::Run run(marks);
        run.bind(std::u16string(name.begin(), name.end()));
        if (run.step()) {
            known = true;
            answersMark = run.integer(0);
            restartsMark = run.integer(1);
        }
    }
    const std::optional<OtherRows> rows = readOther(other, answersMark, restartsMark);
    if (!rows)
        return false;
    // Nothing new: nothing written, and the commit has nothing to flush.
    if (known && rows->lastAnswer == answersMark && rows->lastRestart == restartsMark)
        return true;
    {
        Statement insert(db_, path_,
            "INSERT OR IGNORE INTO answers(uid, item, answered_at, outcome, typed, grade, mistake, form)"
            " VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
        for (const OtherRow& row : rows->answers) {
            if (!Item::fromCode(row.item).valid())
                continue; // not an answer this program gives
            Statement::Run run(insert);
            run.bind(row.uid).bind(row.item).bind(row.at).bind(row.outcome).bind(row.typed);
            run.bind(gradeAt(row.grade) == static_cast<Grade>(row.grade) ? row.grade : std::int64_t(1));
            run.bind(static_cast<int>(mistakeAt(row.mistake))).bind(row.form);
            run.step();
            if (sqlite3_changes(db_) > 0) {
                ++added;
                items.push_back(row.item);
            }
        }
    }
    {
        Statement insert(db_, path_, "INSERT OR IGNORE INTO restarts(uid, item, at, form) VALUES(?, ?, ?, ?)");
        for (const OtherRow& row : rows->restarts) {
            if (!Item::fromCode(row.item).valid())
                continue;
            Statement::Run run(insert);
            run.bind(row.uid).bind(row.item).bind(row.at).bind(row.form);
            run.step();
            if (sqlite3_changes(db_) > 0)
                items.push_back(row.item);
        }
    }
    Statement mark(db_, path_, "INSERT OR REPLACE INTO sources(name, answers, restarts) VALUES(?, ?, ?)");
    Statement::Run run(mark);
    run.bind(std::u16string(name.begin(), name.end())).bind(rows->lastAnswer).bind(rows->lastRestart);
    run.step();
    return true;
}

void StudyDatabase::replayItem(std::int64_t code)
{
    // Answers before restarts at the same second: a restart is made after
    // the last answer of the schedule it ends.
    std::optional<std::u16string> form;
    std::vector<Review> reviews;
    std::int64_t first = 0;
    {
        Statement::Run run(prepared(events_,
            "SELECT answered_at, 0, id, form, grade FROM answers WHERE item = ?1"
            " UNION ALL SELECT at, 1, id, form, 0 FROM restarts WHERE item = ?1"
            " ORDER BY 1, 2, 3"));
        run.bind(code);
        while (run.step()) {
            const std::int64_t at = run.integer(0);
            std::u16string f = run.text(3);
            if (run.integer(1) == 1) {
                if (form && *form != f) {
                    form.reset();
                    reviews.clear();
                }
            } else if (f.empty()) {
                form.reset(); // a form no longer known schedules nothing
                reviews.clear();
            } else if (form && *form == f) {
                reviews.push_back({gradeAt(run.integer(4)), at});
            } else {
                form = std::move(f);
                reviews.assign(1, {gradeAt(run.integer(4)), at});
                first = at;
            }
        }
    }
    const Item item = Item::fromCode(code);
    if (!form) {
        {
            Statement::Run run(prepared(dropItem_, "DELETE FROM items WHERE id = ?"));
            run.bind(code);
            run.step();
        }
        Statement::Run run(prepared(unmarkVerb_, "UPDATE verbs SET scheduled = scheduled & ~? WHERE record = ?"));
        run.bind(std::int64_t(1) << item.slot()).bind(item.row());
        run.step();
        return;
    }
    const MemoryState m = fsrs_.replay(reviews);
    {
        Statement::Run run(prepared(upsertItem_, UpsertItem));
        run.bind(code).bind(*form).bind(static_cast<int>(m.state)).bindReal(m.stability).bindReal(m.difficulty);
        run.bind(m.step).bind(m.reps).bind(m.lapses).bind(m.scheduledDays).bind(m.lastReview).bind(m.due);
        run.bind(first);
        run.step();
    }
    Statement::Run run(prepared(markVerb_,
        "INSERT INTO verbs(record, scheduled) VALUES(?, ?)"
        " ON CONFLICT(record) DO UPDATE SET scheduled = scheduled | excluded.scheduled"));
    run.bind(item.row()).bind(std::int64_t(1) << item.slot());
    run.step();
}

void StudyDatabase::rescheduleAll()
{
    checkName();
    Transaction transaction(db_, path_);
    replayAll();
    transaction.commit();
}

bool StudyDatabase::intact()
{
    if (lost_)
        throw *lost_;
    Statement statement(db_, path_, "PRAGMA integrity_check");
    Statement::Run run(statement);
    return run.step() && run.text(0) == u"ok" && !run.step();
}

} // namespace study
