#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "FileError.h"
#include "Journal.h"
#include "SystemCalls.h"
#include "VerbRecord.h"

namespace verbdata {

// What a table put under the name of the open one, by a rename, holds
// beside it; see VerbFile::reopenReplaced.
struct Replacement {
    enum class Refusal {
        None,        // taken: the file is the new one now
        NotReplaced, // the name still leads to the open file
        Gone,        // nothing at the name
        NotAFile,    // a folder, a pipe, a device
        Empty,
        PartialRecord, // a length that is not whole records: cut short
        TooManyRecords,
        Foreign,     // a record that differs and does not read as text
        Locked,      // another copy holds it
    };
    Refusal refusal = Refusal::None;
    // The records each held: the open file by the rounding rule, the new one whole.
    std::int64_t oldCount = 0;
    std::int64_t newCount = 0;
    // The records both hold whose bytes differ, in order.
    std::vector<std::int64_t> changed;
};

// The data file: fixed-length records numbered from 1, each field a
// 20-byte CP932 slot. Held under an exclusive advisory lock while open for
// writing, under a shared one while open only to read, so that readers run
// side by side but never beside a writer. Every failure throws FileError;
// after one the file is not written again.
//
// A store can be cut short by a crash or a kill part way through the
// record, so each store first puts the record's old and new bytes, the
// file's old length and the file's identity in a rollback journal beside
// the file, on the disk before the record is touched. The journal is
// beside the real file, its name with "-journal" added: a name that is a
// symbolic link is followed first, as SQLite does, so that the table
// reached by any of its names finds the same journal. Opening the file for
// writing puts back what the journal holds when the store it was made for
// did not land whole, and only then (see Journal): the inode where the file
// system keeps inodes, and the bytes, say which store it was; the device
// number, which a removable disk need not keep, says nothing. An empty or
// unfinished journal means nothing; one that is not this file's, or not one
// a store can write, is set aside, unused.
//
// The journal's descriptor is locked too, and its name is checked to lead
// to it before each store: a copy whose table was replaced while it ran
// keeps the journal it has, and another copy of the new table is refused
// until it is gone. Once the table is found replaced the journal is never
// removed, whichever copy's it has become.
class VerbFile {
public:
    explicit VerbFile(SystemCalls& calls = SystemCalls::real());
    ~VerbFile();
    VerbFile(const VerbFile&) = delete;
    VerbFile& operator=(const VerbFile&) = delete;

    // Opens the file for reading and writing, creating it empty if missing,
    // and undoes a store that a crash left unfinished. Only a regular file
    // is taken (through a symbolic link too). On a failure nothing is left
    // open.
    void open(const std::string& fileName, int recordLength);
    // Opens an existing file to read only, under a shared lock: no journal
    // is made and nothing is written, so the table may be on read-only
    // media. A store a crash left torn is not read: TornStore, until an
    // open for writing has put it back. write() and append() throw.
    void openToRead(const std::string& fileName, int recordLength);
    // The name a journal found at open was kept under, when it was set
    // aside; empty otherwise.
    const std::string& setAsideJournal() const { return setAsideJournal_; }
    bool isOpen() const { return fd_ >= 0; }
    const std::string& fileName() const { return fileName_; }
    // Beside the real file, once open.
    const std::string& journalName() const { return journalName_; }
    // The journal's name for a data file of that (link-resolved) name.
    static std::string journalNameOf(const std::string& fileName) { return fileName + "-journal"; }
    int recordLength() const { return recordLength_; }
    // Changes at every open, store, append and close, never to a value any
    // file had before: what was read of the table is still what it holds
    // while this stays the same (the find window keeps its hits so).
    std::uint64_t generation() const { return generation_; }

    std::int64_t length();
    // Bytes past the end read as blanks; a record wholly beyond the end
    // reads as 53 fields of blanks.
    void read(std::int64_t n, VerbRecord& record);
    // Whole record, then flushed to the disk before returning. When it
    // fails, the record and the length are put back as they were. Nothing
    // is stored once the file's name leads to another file or to none.
    void write(std::int64_t n, const VerbRecord& record);
    // All of `records` after the last record (recordCount of the length),
    // in one write under one journal entry and one flush: a failure or a
    // crash part way leaves the file as it was. More than MaxRecords in
    // all throws FileError (TooManyRecords) before anything is written.
    void append(std::span<const VerbRecord> records);
    // Records by number, over records the file holds and after its last,
    // in one write under one journal entry and one flush, as append: a
    // failure or a crash part way leaves the file as it was. The span runs
    // from the lowest number to the highest; a record in it that is not in
    // the batch keeps its bytes as they are. Numbers past MaxRecords throw
    // FileError (TooManyRecords) before anything is written, as does a
    // first number past the record just after the last.
    struct NumberedRecord {
        std::int64_t number = 0;
        VerbRecord record;
    };
    void writeBatch(std::span<const NumberedRecord> records);
    // Removes the (empty) journal, if its name still leads to it and the
    // table's name still to the table, and closes the file.
    void close();

    // Whether the name leads to a file other than the open one now;
    // nothing at the name is not (a synchroniser between its steps).
    // Looked up directly, not through the calls, as a watch of the folder
    // asks it between stores.
    bool nameLeadsToAnotherFile() const;
    // For a table open for writing whose name was found to lead to another
    // file (a synchroniser or an editor renamed a new table over it): when
    // that file is a sound table (a regular file of whole records, at
    // least one and at most MaxRecords, its lock to be had, and each record
    // that differs from the open file's reading as text), the open file is
    // let go and the new one is the table from here, under its lock, with
    // the journal beside it opened again and dealt with as open() does:
    // the journal pairs with the new file, and is removed at the close as
    // ever. What differs is returned. Anything else is refused with
    // nothing changed, the refusal saying why; the stores stay refused. A
    // failure of the system throws FileError; one after the old file was
    // let go leaves the file not written again.
    Replacement reopenReplaced();

    // Fields 0 to fieldCount - 1 of records first to first + count - 1,
    // each decoded as read() does and filled with blanks to its width,
    // into `out`: count * fieldCount * VerbRecord::FieldWidth units, record
    // after record. What the file does not have reads as blanks. Reads in
    // blocks, so a whole file costs one pass and little memory.
    void readFields(std::int64_t first, std::int64_t count, int fieldCount, char16_t* out);
    // The bytes of records first to first + count - 1 as the file holds
    // them, undecoded, into `out` (count * recordLength() bytes); what the
    // file does not have reads as blanks, as read() takes it.
    void readRecords(std::int64_t first, std::int64_t count, char* out);

private:
    [[noreturn]] void fail(FileError::Operation operation, int errorNumber);
    std::size_t readAt(std::int64_t offset, char* buffer, std::size_t size);
    // Reads until `done` reaches `size` or the end; the errno that stopped it, or 0.
    int readFrom(int fd, std::int64_t offset, char* buffer, std::size_t size, std::size_t& done);
    // Writes until `done` reaches `size`; the errno that stopped it, or 0.
    int writeTo(int fd, std::int64_t offset, const char* buffer, std::size_t size, std::size_t& done);

    enum class Access { Write, Read };
    void openAs(const std::string& fileName, int recordLength, Access access);
    // The path the file open as `fd` has once a symbolic link at its name is followed.
    std::string realName(const struct stat& named, int fd);
    // Compares the open file with the one open as `fd` of `newCount`
    // records, into `out`; Foreign when a record that differs is not text.
    void compareWith(int fd, Replacement& out);
    void openJournal();
    void rollBack();
    // For a reader: refuses a torn store a journal shows.
    void checkJournal();
    // The file as the journal's reader sees it.
    Journal::DataFile dataFile();
    // Whether the name, and the real one it leads to, still lead to the open file.
    bool stillNamed(int& error);
    // Removes the journal when it is empty and the table was not replaced.
    int removeJournal();
    // The entry of a store of record `n`, after checking that the name
    // still leads to the open file.
    JournalEntry entryFor(std::int64_t n, const VerbRecord& record);
    // Throws Replaced unless the name still leads to the open file; its length.
    std::int64_t namedLength();
    void encodeInto(const VerbRecord& record, char* out);
    // Journals and stores the entry, emptying the journal after.
    void commit(const JournalEntry& entry);
    // The rest of a commit once the journal holds the entry: the store,
    // the journal emptied.
    void storeHeld(const JournalEntry& entry);
    void storeRecord(const JournalEntry& entry);
    // Puts the old record and length back after a failed store, and then
    // empties the journal; true when the old record is back.
    bool undo(const JournalEntry& entry);
    void syncFolder();
    void closeAll();

    SystemCalls& calls_;
    std::string fileName_;
    int recordLength_ = 0;
    int fd_ = -1;
    // The folder the real file is in, open for the session, and its name
    // there; the journal is beside it.
    int folder_ = -1;
    std::string entry_;
    std::string journalName_;
    // The folder of the name given, when that name is a symbolic link.
    int nameFolder_ = -1;
    bool readOnly_ = false;
    // The name was found to lead to another file or to none.
    bool replaced_ = false;
    FileIdentity identity_;
    // Its length when opened.
    std::int64_t openedLength_ = 0;
    Journal journal_;
    std::string setAsideJournal_;
    bool broken_ = false;
    // From the journal's write until it is emptied after the store.
    bool journalHolds_ = false;
    std::uint64_t generation_ = 0;
    void changed();
};

} // namespace verbdata
