#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Fsrs.h"
#include "Item.h"
#include "Mistake.h"
#include "Outcome.h"
#include "StudyError.h"
#include "Time.h"

struct sqlite3;

namespace study {

class Statement;

// An item's memory state with the form it was scheduled for.
struct ItemState {
    Item item;
    std::u16string answer;
    MemoryState memory;
    // Unix seconds of the first answer since the schedule began: when the
    // item stopped being new.
    std::int64_t firstAnswered = 0;
};

// One answer as the drill gives it.
struct Answer {
    Item item;
    // The table's form for the item now: the right answer.
    std::u16string_view form;
    std::u16string_view typed;
    Outcome outcome = Outcome::Wrong;
    Grade grade = Grade::Again; // gradeOf
    Mistake mistake = Mistake::None;
    std::int64_t at = 0; // unix seconds
};

// One answer as the history keeps it.
struct HistoryEntry {
    Item item;
    std::int64_t at = 0;
    Outcome outcome = Outcome::Wrong;
    Grade grade = Grade::Again;
    Mistake mistake = Mistake::None;
    std::u16string typed;
};

struct ScheduledForms {
    int record = 0;
    std::uint64_t forms = 0; // bit Item::form()

    bool operator==(const ScheduledForms&) const = default;
};

struct DueItem {
    Item item;
    std::int64_t due = 0;
};

// Answers of one day in one tense, for the history chart.
struct DayResults {
    std::int64_t day = 0; // days since 1970-01-01 in the caller's time zone
    int tense = 0;
    int right = 0;
    int accentOnly = 0;
    int wrong = 0;
};

// Answers of one day by mistake class (Mistake::None: the right ones).
struct DayMistakes {
    std::int64_t day = 0; // days since 1970-01-01 in the caller's time zone
    std::array<int, MistakeCount> counts{};

    bool operator==(const DayMistakes&) const = default;
};

// The schedules and the answer history, in one SQLite database beside the
// table. Nothing here reads or writes the table itself.
//
// Items are scheduled by FSRS (Fsrs.h): each keeps its memory state, which
// is what replaying its answers' grades since its schedule began gives,
// so a change of parameters can schedule everything again from the
// history (rescheduleAll).
//
// One transaction per answer, SQLite's rollback journal (journal_mode
// DELETE) with synchronous=FULL: the commit is on the disk before
// recordAnswer returns, so a kill or a power cut loses at most the answer
// being given, and between transactions the file alone is the whole
// database, with no journal beside it, which is what a file synchroniser
// may copy at any moment. (Under WAL the file alone lacks everything since
// the last checkpoint; TRUNCATE and PERSIST leave a journal file that
// changes at every answer for the synchroniser to carry about.)
//
// Two machines: each answer has an id unique across machines, and each
// machine writes only its own file, in a folder beside the table
// (pathBeside). gather() reads the other machines' files there, read only,
// and takes in the answers this file lacks, so every query here reads the
// union, and the schedules of the items they concern are replayed from it
// in time order. A file then never has two writers, and whatever the
// synchroniser does, no answer is lost.
//
// An item follows its verb by record number (its code, Item::code(), is
// the key: a verb's drill-only forms have codes of their own, beyond the
// stored forms'), and keeps the form it was
// scheduled for. When the caller's current form differs (the card was
// edited), the item's schedule starts again: recordAnswer checks this
// itself, and syncAnswer lets a caller check before asking. The history of
// the old form stays.
//
// The file is this program's alone: another program's SQLite file, or one
// with a second name (a hard link, whose journals SQLite would keep beside
// each name apart), is refused before anything is written to it. A
// symbolic link is followed: SQLite keeps the journals beside the file it
// leads to. Databases are marked with ApplicationId; one from before the
// mark (application_id 0) is told by its tables and marked.
//
// Every failure throws StudyError; the object stays usable for reading
// where SQLite allows, but the drill is expected to go on without it.
class StudyDatabase {
public:
    // The single database of earlier versions, in the table's folder:
    // taken over by this machine when found (openBeside).
    static constexpr const char* FileName = "esp_verb.study.sqlite";
    // The folder, beside the table, of every machine's database,
    // "<machine>.sqlite" each.
    static constexpr const char* FolderName = "esp_verb.study";
    static constexpr const char* Extension = ".sqlite";
    static constexpr int SchemaVersion = 5;
    static constexpr int BusyTimeoutMilliseconds = 250;
    // PRAGMA application_id of every Tavorin study database: "Tavr".
    static constexpr std::int32_t ApplicationId = 0x54617672;

    enum class Access { ReadWrite, ReadOnly };

    // True for a machine id this layer takes: 1 to 64 ASCII letters,
    // digits, '-' and '_', so that it makes a plain file name.
    static bool validMachine(std::string_view machine);
    // The folder of the machines' databases beside the data file.
    static std::string folderBeside(const std::string& dataFile);
    // This machine's database beside the data file `dataFile`; `machine`
    // must be valid (std::invalid_argument otherwise).
    static std::string pathBeside(const std::string& dataFile, std::string_view machine);
    // The earlier versions' single database beside the data file.
    static std::string earlierPathBeside(const std::string& dataFile);
    // The other machines' databases beside the data file: every regular
    // file in the folder whose name ends in Extension but this machine's,
    // in name order (a synchroniser's conflict copy among them, whose
    // answers are taken in as well, each once).
    static std::vector<std::string> othersBeside(const std::string& dataFile, std::string_view machine);
    // True when any machine's database, or the earlier single one, is
    // beside the data file: there is a history to read.
    static bool anyBeside(const std::string& dataFile);
    // This machine's database beside the data file, made (with its folder)
    // if need be, with the other machines' answers gathered in. The earlier
    // single database, when there, becomes this machine's (renamed with
    // its WAL, then brought up to date with every answer kept), or, when
    // this machine has one already, is moved aside into the folder under
    // a name of this machine's and gathered from.
    // `passedOver`, when given, is told the files that could not be read
    // (as gather's).
    static std::unique_ptr<StudyDatabase> openBeside(const std::string& dataFile, std::string_view machine,
        std::vector<std::string>* passedOver = nullptr);

    // The earlier single database and the files SQLite keeps beside it (its write-ahead
    // log, its shared memory index, a rollback journal), four names each
    // time, the database's first: once beside its name and, when the name
    // is a symbolic link, once more beside the file it leads to, where
    // SQLite keeps them.
    static std::vector<std::string> filesBeside(const std::string& dataFile);

    // Opens or creates the database and brings its layout up to
    // SchemaVersion. A database of a later version is refused untouched.
    explicit StudyDatabase(const std::string& path, Access access = Access::ReadWrite);
    ~StudyDatabase();
    StudyDatabase(const StudyDatabase&) = delete;
    StudyDatabase& operator=(const StudyDatabase&) = delete;

    const std::string& path() const { return path_; }

    // Takes in, from each of `others` (other machines' databases, opened
    // read only and never written), the answers and restarts this file
    // lacks, in one transaction, and replays the schedules of the items
    // they concern from every answer known, in time order. A file that
    // cannot be read now (missing, mid-copy, another program's, a later
    // layout) is passed over: its answers come at a later gather. Returns
    // how many answers came in.
    // `passedOver`, when given, is told which of `others` could not be read.
    std::int64_t gather(const std::vector<std::string>& others, std::vector<std::string>* passedOver = nullptr);

    // Throws unless the name still leads to the file opened (the same
    // device and inode) and to no other name besides. When it does not,
    // this lets go of the file, and every later use throws the same
    // StudyError (Replaced or Linked): nothing more goes into a file that
    // was deleted or replaced. recordAnswer and syncAnswer check first.
    void checkName();

    // The scheduler's parameters for the answers from now on (FSRS-6's
    // defaults until set). Items already scheduled keep their state until
    // answered, or until rescheduleAll.
    void setParameters(const FsrsParameters& parameters);
    const FsrsParameters& parameters() const { return fsrs_.parameters(); }

    // Replays every scheduled item's answers with the current parameters,
    // in one transaction: after new weights were fitted, or the desired
    // retention changed.
    void rescheduleAll();

    // Schedules the item after the answer and adds the answer to the
    // history, in one transaction. Returns the new state.
    ItemState recordAnswer(const Answer& answer);

    // If the item has a schedule for a form other than `form`, drops it so
    // that the item is new again. True when it did.
    bool syncAnswer(const Item& item, std::u16string_view form);

    std::optional<ItemState> state(const Item& item);

    // Items due at `now`, oldest first (ties in item order), at most
    // `limit`, only those whose code lies in [firstCode, endCode), and only
    // after `after` in that order when given (for reading in pages).
    std::vector<DueItem> dueItems(std::int64_t now, int limit, const std::optional<DueItem>& after = std::nullopt,
        std::int64_t firstCode = 0, std::int64_t endCode = INT64_MAX);

    // The verbs among records firstRecord..lastRecord that have items with
    // a schedule, in record order, each with a mask of those items' forms.
    // Rows are Item::code() / 48: a record's drill-only forms are under
    // record + 65536, beyond the default range.
    std::vector<ScheduledForms> scheduledForms(int firstRecord = 1, int lastRecord = Item::MaxRecord);

    // How many items fall due on each of `days` days from the day of `now`
    // in a zone `utcOffsetSeconds` east of UTC; the first day includes
    // every item already due.
    std::vector<int> dueByDay(std::int64_t now, int days, int utcOffsetSeconds);

    // Right, accent-only and wrong answers per day and tense for answers
    // given in [from, to), in day then tense order; days without answers
    // are left out.
    std::vector<DayResults> resultsByDay(std::int64_t from, std::int64_t to, int utcOffsetSeconds);

    // Answers given in [from, to), in the order given.
    std::vector<HistoryEntry> history(std::int64_t from, std::int64_t to);

    // How many items have a schedule whose first answer was given at or
    // after `from`: the new items since then (for the daily cap).
    int newItemsSince(std::int64_t from);

    // Items one of whose last three answers fell into `kind`, that answer
    // given at or after `since`, the most recent such first, at most
    // `limit`, only those whose code lies in [firstCode, endCode).
    std::vector<Item> weakItems(Mistake kind, std::int64_t since, int limit, std::int64_t firstCode = 0,
        std::int64_t endCode = INT64_MAX);

    // Answers per day and mistake class for answers given in [from, to),
    // in day order; days without answers are left out.
    std::vector<DayMistakes> mistakesByDay(std::int64_t from, std::int64_t to, int utcOffsetSeconds);

    // Each scheduled item's answers since its schedule began, as reviews
    // in time order, items in code order: what the optimizer fits.
    std::vector<std::vector<Review>> reviewHistories();

    std::int64_t answerCount();

    // What the database holds, as a stamp: two stamps are equal only if
    // nothing was written to it between them, through this object or any
    // other connection, so that what was read from it may be kept.
    struct Version {
        std::int64_t others = 0; // PRAGMA data_version
        std::int64_t own = 0;    // rows changed through this connection
        bool operator==(const Version&) const = default;
    };
    Version version();

    // SQLite's integrity check passes.
    bool intact();

private:
    void configure(Access access);
    void migrate();
    // Sets every scheduled item's memory state from its answers, with
    // fsrs_, inside the caller's transaction.
    void replayAll();
    // Sets the item's schedule from its answers and restarts, inside the
    // caller's transaction: the latest run of answers for one form, unless
    // a restart for another form came after it.
    void replayItem(std::int64_t code);
    // Takes in one other file's new rows; the items they concern are added
    // to `items`. False when the file could not be read now.
    bool gatherFrom(const std::string& other, std::vector<std::int64_t>& items, std::int64_t& added);
    // Each scheduled item's code with its answers since its schedule
    // began, in time order.
    std::vector<std::pair<std::int64_t, std::vector<Review>>> itemReviews();
    Statement& prepared(std::unique_ptr<Statement>& slot, const char* sql);
    // Finalizes the statements and closes the connection.
    void release();

    struct FileId {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        unsigned long long names = 0; // st_nlink, not part of the identity
        bool same(const FileId& other) const { return device == other.device && inode == other.inode; }
    };
    // The file a name leads to now, following symbolic links; none when
    // stat fails (errno tells why).
    static std::optional<FileId> fileAt(const char* path);

    std::string path_;
    sqlite3* db_ = nullptr;
    Fsrs fsrs_;
    FileId file_;
    std::optional<StudyError> lost_;
    bool readOnly_ = false;
    std::unique_ptr<Statement> selectItem_;
    std::unique_ptr<Statement> upsertItem_;
    std::unique_ptr<Statement> deleteItem_;
    std::unique_ptr<Statement> insertAnswer_;
    std::unique_ptr<Statement> due_;
    std::unique_ptr<Statement> dueAfter_;
    std::unique_ptr<Statement> scheduled_;
    std::unique_ptr<Statement> markVerb_;
    std::unique_ptr<Statement> unmarkVerb_;
    std::unique_ptr<Statement> dueBefore_;
    std::unique_ptr<Statement> dueBetween_;
    std::unique_ptr<Statement> results_;
    std::unique_ptr<Statement> history_;
    std::unique_ptr<Statement> count_;
    std::unique_ptr<Statement> itemCount_;
    std::unique_ptr<Statement> dueFrom_;
    std::unique_ptr<Statement> dataVersion_;
    std::unique_ptr<Statement> newItems_;
    std::unique_ptr<Statement> weakAnswers_;
    std::unique_ptr<Statement> laterAnswers_;
    std::unique_ptr<Statement> mistakes_;
    std::unique_ptr<Statement> reviews_;
    std::unique_ptr<Statement> updateMemory_;
    std::unique_ptr<Statement> insertRestart_;
    std::unique_ptr<Statement> events_;
    std::unique_ptr<Statement> dropItem_;
};

} // namespace study
