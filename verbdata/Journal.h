#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "FileError.h"
#include "SystemCalls.h"

namespace verbdata {

// Which file a store was made on: the device and inode of its data file.
// Within a session both tell files apart; across a restart only the inode
// counts, and only where the file system keeps inodes (see examine).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
    static FileIdentity of(const struct stat& st);
};

// One store as its journal keeps it: one record, or several appended in
// one go after the last.
struct JournalEntry {
    FileIdentity file;
    std::int64_t offset = 0;    // the record's first byte
    std::int64_t oldLength = 0; // the file's length before the store
    std::int64_t recordLength = 0;
    // More than one for an append, which starts just after the file's last
    // record (recordCount of the old length).
    std::int64_t records = 1;
    // A merge's batch: records from one the file holds (or the one just
    // after its last) on, over records it has and past its end.
    bool batch = false;
    std::string oldBytes; // what the file had of the span: less at its end, nothing past it
    std::string newBytes; // the records the store writes
    // An entry of the first layout names no file and keeps only a checksum
    // of the new record.
    bool firstLayout = false;
    std::uint64_t newSum = 0;
};

// The rollback journal beside the real data file ("esp_verb.dat-journal"):
// empty between stores, one entry while a store is under way. Its layout,
// its reading and what it may do to the data file are kept here together;
// VerbFile decides when. A session's journal is locked while it is open,
// so that two copies never hold the same one.
//
// In a folder a synchroniser keeps on two machines the journal is one
// machine's: it means something only beside the file it was written for
// on that machine. One brought from the other machine, with or without
// its table, names a file of that machine by its inode and is never
// applied here (examine: NotItsStore), but set aside and kept; where
// inodes say nothing, its bytes must prove its store in this file. The
// synchroniser is best told to leave it alone (the README's .stignore).
//
// The device number is still written, though no longer read: the layouts
// stay as the journals on disk have them.
// Layout "TVRNJNL2", numbers little-endian:
//   magic (8), device (8), inode (8), offset (8), old length (8),
//   record length (4), old bytes' count (4), the old bytes, the new
//   record (record length), checksum of everything before it (8).
// The first layout, "TVRNJNL1", had no file identity and no new bytes.
// An append of several records is "TVRNJNL3": the same with the record
// count (4) after the old bytes' count, and that many new records. A
// merge's batch is "TVRNJNL4", the append's layout starting at a record the
// file holds, its old bytes all the file had of the span.
class Journal {
public:
    enum class Content {
        Empty,
        // A strict beginning of an entry: cut while it was written, before
        // the record was touched, so it means nothing.
        Unfinished,
        Whole,
        // Not an entry a store of this file can have written.
        Invalid,
    };

    enum class Finding {
        Untouched, // the file is as before the store
        Landed,    // the store is in the file whole
        Torn,      // part of the store is in the file: put the old bytes back
        NotItsStore, // another file, or one changed since: leave it alone
    };

    // The data file as the journal's reader sees it.
    struct DataFile {
        FileIdentity file;
        // False on a file system that numbers inodes afresh at each mount
        // (FAT, exFAT, FUSE): the inode then says nothing across a restart.
        bool stableInodes = true;
        std::int64_t length = 0;
        // The bytes the file has at offset, up to size (fewer at its end).
        std::function<std::string(std::int64_t offset, std::size_t size)> read;
    };

    static std::string encode(const JournalEntry& entry);
    // The checksum that ends an entry, summed as its bytes come: the header
    // and old bytes at the start, then the new bytes in order (add). A
    // batch's records are summed so as they are encoded.
    class Sum {
    public:
        explicit Sum(const JournalEntry& entry);
        void add(const char* bytes, std::size_t size);
        std::uint64_t value() const { return hash_; }

    private:
        std::uint64_t hash_;
    };
    // Reads `bytes` as the journal of a file of `recordLength`-byte records;
    // `entry` is filled for a whole one.
    static Content parse(std::string_view bytes, std::int64_t recordLength, JournalEntry& entry);
    // No journal for such records is longer (an append up to the limit).
    static std::size_t largestSize(std::int64_t recordLength);
    // The bytes a store or an append of `entry` writes at its offset.
    static std::int64_t span(const JournalEntry& entry);
    // What the file shows of a whole entry's store. Only what that store,
    // cut anywhere, can leave is Torn or Landed: the same inode where
    // inodes are stable (never the device number, which a removable disk
    // need not keep); a length
    // from the old one to the old one grown by the span; every byte of
    // the span old or new (blank zero bytes where the file had none);
    // any gap it opened before the record still zero.
    static Finding examine(const JournalEntry& entry, const DataFile& file);

    explicit Journal(SystemCalls& calls);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Opens the journal `entry` in the open folder `folder` beside
    // `dataFile`, creating it, without following a link: only a regular
    // file with no other name that is not the data file itself is taken;
    // anything else throws NotAFile. Its descriptor is locked, as the
    // table's is: held by another copy, it throws Lock. Errors name it `name`.
    void open(int folder, const std::string& entry, const std::string& name, const FileIdentity& dataFile);
    // Opens the journal only to read what it holds, as a reader of the
    // table may while it holds the table's shared lock: nothing is made
    // and nothing locked. False when there is none; the same refusals.
    bool openToRead(int folder, const std::string& entry, const std::string& name, const FileIdentity& dataFile);
    bool isOpen() const { return fd_ >= 0; }
    const std::string& name() const { return name_; }

    // What the journal holds, for records of `recordLength`. A failure
    // throws `failure`.
    Content read(std::int64_t recordLength, JournalEntry& entry, FileError::Operation failure);
    // Writes the entry over the empty journal and flushes it, once its
    // name is seen to lead to it still (Replaced, naming it, if not).
    void hold(const JournalEntry& entry);
    // The same in steps, for a batch written as its records are encoded:
    // begin writes the header and old bytes, write the new bytes that
    // follow, in order, and finish the sum (every new byte added) and the
    // flush. Until finish the journal holds a strict beginning of the
    // entry, which means nothing.
    void begin(const JournalEntry& entry);
    void write(const char* bytes, std::size_t size);
    void finish(const Sum& sum);
    void empty(FileError::Operation failure);
    // The same; false when it failed.
    bool tryEmpty();
    // Renames the journal to a name beside it that says it was not used
    // ("-journal.invalid-YYYYMMDD-HHMMSS", with "-2", "-3" … after it rather
    // than over an earlier one) and opens a new, empty journal. Returns the
    // name it was kept under. Where the file system has neither
    // RENAME_NOREPLACE nor hard links, a plain rename to a name not there.
    std::string setAside(const FileIdentity& dataFile);
    // How every name a journal named `journal` is set aside under begins.
    static std::string setAsidePrefixOf(const std::string& journal) { return journal + SetAsideMark; }
    // Removes the journal's name if it still leads to this journal; a name
    // that now leads elsewhere is another's and stays. The errno of a
    // failure, or 0.
    int removeIfOwn();
    // The errno of a failure, or 0.
    int close();

private:
    static constexpr const char* SetAsideMark = ".invalid-";
    [[noreturn]] void fail(FileError::Operation operation, int errorNumber) const;
    // Existing: made if missing; Fresh: required to be new; Read: read
    // only, none is no error.
    enum class Access { Existing, Fresh, Read };
    void openEntry(const FileIdentity& dataFile, Access access);
    // Throws unless the name still leads to this journal.
    void checkName();
    // Renames the journal to `to` beside it unless `to` exists; the errno
    // of a failure (EEXIST when it exists), or 0.
    int moveTo(const std::string& to);

    SystemCalls& calls_;
    int folder_ = -1;
    std::string entry_;
    std::string name_;
    int fd_ = -1;
    FileIdentity identity_;
    std::int64_t size_ = 0;
    std::size_t writtenTo_ = 0; // between begin and finish
    void writeAt(const char* bytes, std::size_t size);
};

} // namespace verbdata
