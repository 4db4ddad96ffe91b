// Injected faults at the file layer: each system call of the verb file,
// its journal's included, fails with each of ENOSPC, EIO and EACCES in
// turn. The failure comes out as a FileError naming the file and the
// system's reason; nothing is written after it; and the file holds exactly
// what the stores before the failure left in it, both at once and after
// the next open has dealt with whatever journal was left. A store taken
// back after a failure leaves the journal empty; setting a foreign
// journal aside can fail at each of its calls and the table stays as it is.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "FaultyCalls.h"
#include "support/TempDir.h"
#include "support/FileBytes.h"
#include "verbdata/VerbFile.h"
#include "support/CaseName.h"

using faults::Call;
using faults::FaultyCalls;
using faults::On;
using verbdata::FileError;
using verbdata::VerbFile;
using verbdata::VerbRecord;

namespace {

constexpr int RecordLength = 1060;

VerbRecord makeRecord(std::u16string_view infinitive, std::u16string_view form)
{
    VerbRecord record;
    record.setInfinitive(infinitive);
    for (int k = 0; k < VerbRecord::FormCount; ++k)
        record.setForms(k, form);
    return record;
}

const VerbRecord First = makeRecord(u"hablar", u"hablé");
const VerbRecord Second = makeRecord(u"añadir", u"añadí");
const VerbRecord NewSecond = makeRecord(u"話す", u"話した");
const VerbRecord Third = makeRecord(u"¿oír?", u"oí");

// A file of two records, written with the real calls.
struct TwoRecordFile {
    support::TempDir folder;
    std::string path = folder.file("esp_verb.dat");

    TwoRecordFile()
    {
        VerbFile file;
        file.open(path, RecordLength);
        file.write(1, First);
        file.write(2, Second);
        file.close();
    }

    // What the file holds after the first `stores` stores of session().
    std::string after(int stores) const
    {
        support::TempDir other;
        const std::string copy = other.file("esp_verb.dat");
        support::writeBytes(copy, support::readBytes(path));
        VerbFile file;
        file.open(copy, RecordLength);
        if (stores >= 1)
            file.write(2, NewSecond);
        if (stores >= 2)
            file.write(3, Third);
        file.close();
        return support::readBytes(copy);
    }
};

// What the program does with its file: open, count, read, store over a
// record, store a new one, close.
void session(VerbFile& file, const std::string& path)
{
    file.open(path, RecordLength);
    (void)file.length();
    VerbRecord record;
    file.read(1, record);
    file.write(2, NewSecond);
    file.write(3, Third);
    file.close();
}

struct CallFault {
    const char* name;
    Call call;
    On on;
    int skip; // uses of that call on that thing that still succeed
    FileError::Operation operation;
    // Stores of session() whose bytes are in the file after the fault.
    int storesInFile;
    // The error names the journal rather than the data file.
    bool aboutJournal = false;
};

using Op = FileError::Operation;

// Each call of session() that can fail, in the order they come: the open
// (the file taken only as a regular file and locked, its name seen not to
// be a link, the journal made ready and locked, no link followed, and its
// folder entry flushed), the count, a read, two stores (the name checked to
// lead to the open file and the journal's name to the journal, journal
// written and flushed, record written and flushed, journal emptied), and
// the close (journal removed once it is seen to be still its own).
const CallFault CallFaults[] = {
    {"open", Call::Open, On::DataFile, 0, Op::Open, 0},
    {"fstat_at_open", Call::Fstat, On::DataFile, 0, Op::Length, 0},
    {"clear_nonblocking", Call::SetStatusFlags, On::DataFile, 0, Op::Open, 0},
    {"flock", Call::Flock, On::DataFile, 0, Op::Lock, 0},
    {"lstat_at_open", Call::Lstat, On::DataFile, 0, Op::Open, 0},
    {"open_journal", Call::Open, On::Journal, 0, Op::Open, 0, true},
    {"fstat_journal", Call::Fstat, On::Journal, 0, Op::Length, 0, true},
    {"clear_nonblocking_journal", Call::SetStatusFlags, On::Journal, 0, Op::Open, 0, true},
    {"flock_journal", Call::Flock, On::Journal, 0, Op::Lock, 0, true},
    {"open_folder", Call::Open, On::Folder, 0, Op::Open, 0},
    {"fsync_folder", Call::Fsync, On::Folder, 0, Op::Open, 0},
    {"fstat", Call::Fstat, On::DataFile, 1, Op::Length, 0},
    {"pread", Call::Pread, On::DataFile, 0, Op::Read, 0},
    {"fstat_in_store", Call::Fstat, On::DataFile, 2, Op::Length, 0},
    {"stat_in_store", Call::Stat, On::DataFile, 0, Op::Write, 0},
    {"pread_old_bytes", Call::Pread, On::DataFile, 1, Op::Read, 0},
    {"lstat_journal_in_store", Call::Lstat, On::Journal, 0, Op::Write, 0, true},
    {"pwrite_journal", Call::Pwrite, On::Journal, 0, Op::Write, 0, true},
    {"fdatasync_journal", Call::Fdatasync, On::Journal, 0, Op::Sync, 0, true},
    {"pwrite", Call::Pwrite, On::DataFile, 0, Op::Write, 0},
    // The record was in place whole; a store told as failed is taken back.
    {"fdatasync", Call::Fdatasync, On::DataFile, 0, Op::Sync, 0},
    {"ftruncate_journal", Call::Ftruncate, On::Journal, 0, Op::Write, 0, true},
    {"stat_second_store", Call::Stat, On::DataFile, 1, Op::Write, 1},
    {"pwrite_second_store", Call::Pwrite, On::DataFile, 1, Op::Write, 1},
    {"fdatasync_second_store", Call::Fdatasync, On::DataFile, 1, Op::Sync, 1},
    {"lstat_journal", Call::Lstat, On::Journal, 2, Op::Close, 2, true},
    {"unlink_journal", Call::Unlink, On::Journal, 0, Op::Close, 2, true},
    {"close_journal", Call::Close, On::Journal, 0, Op::Close, 2, true},
    {"close", Call::Close, On::DataFile, 0, Op::Close, 2},
};

const int Errors[] = {ENOSPC, EIO, EACCES};

void PrintTo(const CallFault& fault, std::ostream* out) { support::printName(fault, out); }

std::string errorName(int error)
{
    return error == ENOSPC ? "ENOSPC" : error == EIO ? "EIO" : "EACCES";
}

void expectReported(const FileError& e, FileError::Operation operation, const std::string& path, int error)
{
    EXPECT_EQ(e.operation(), operation);
    EXPECT_EQ(e.fileName(), path);
    EXPECT_EQ(e.errorNumber(), error);
    EXPECT_EQ(e.reason(), std::strerror(error));
    const std::string what = e.what();
    EXPECT_NE(what.find(path), std::string::npos) << what;
    EXPECT_NE(what.find(std::strerror(error)), std::string::npos) << what;
    EXPECT_FALSE(e.isLocked());
}

class FailingCall : public testing::TestWithParam<std::tuple<CallFault, int>> {};

} // namespace

TEST_P(FailingCall, ReportsTheFileAndReasonAndKeepsTheFile)
{
    const auto [fault, error] = GetParam();
    TwoRecordFile data;
    const std::string expected = data.after(fault.storesInFile);

    FaultyCalls calls;
    calls.failNext(fault.call, error, fault.skip, fault.on);
    {
        VerbFile file(calls);
        try {
            session(file, data.path);
            FAIL() << "no failure reported";
        } catch (const FileError& e) {
            expectReported(e, fault.operation, fault.aboutJournal ? data.path + "-journal" : data.path, error);
        }
        EXPECT_TRUE(calls.fired());
        // A store after the failure is refused and writes nothing.
        const int writes = calls.uses(Call::Pwrite);
        EXPECT_THROW(file.write(1, NewSecond), FileError);
        EXPECT_EQ(calls.uses(Call::Pwrite), writes);
    }
    EXPECT_EQ(calls.openDescriptors(), 0);
    EXPECT_EQ(support::readBytes(data.path), expected);
    // As the next start finds it, whatever journal the failure left.
    {
        VerbFile next;
        next.open(data.path, RecordLength);
        next.close();
    }
    EXPECT_EQ(support::readBytes(data.path), expected);
    EXPECT_FALSE(std::filesystem::exists(data.path + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(EachCallEachError, FailingCall,
    testing::Combine(testing::ValuesIn(CallFaults), testing::ValuesIn(Errors)),
    [](const testing::TestParamInfo<FailingCall::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + errorName(std::get<1>(info.param));
    });

namespace {

struct HalfWrite {
    const char* name;
    std::int64_t record;
};

// Over a stored record, just past the end, and past a gap of two records.
const HalfWrite HalfWrites[] = {{"over_record_2", 2}, {"new_record_3", 3}, {"past_a_gap_5", 5}};

void PrintTo(const HalfWrite& where, std::ostream* out) { support::printName(where, out); }

class HalfWriteThenFailure : public testing::TestWithParam<std::tuple<HalfWrite, int>> {};

} // namespace

// A write that stops half way would leave a record half old and half new,
// or a piece of a record past the end: the old bytes and length come back.
TEST_P(HalfWriteThenFailure, LeavesNoTornRecord)
{
    const auto [where, error] = GetParam();
    TwoRecordFile data;
    const std::string before = support::readBytes(data.path);

    FaultyCalls calls;
    {
        VerbFile file(calls);
        file.open(data.path, RecordLength);
        calls.failAfterHalfWrite(error, On::DataFile);
        try {
            file.write(where.record, NewSecond);
            FAIL() << "no failure reported";
        } catch (const FileError& e) {
            expectReported(e, FileError::Operation::Write, data.path, error);
        }
        EXPECT_TRUE(calls.fired());
    }
    EXPECT_EQ(support::readBytes(data.path), before);
    {
        VerbFile next;
        next.open(data.path, RecordLength);
    }
    EXPECT_EQ(support::readBytes(data.path), before);
}

INSTANTIATE_TEST_SUITE_P(EachPlaceEachError, HalfWriteThenFailure,
    testing::Combine(testing::ValuesIn(HalfWrites), testing::ValuesIn(Errors)),
    [](const testing::TestParamInfo<HalfWriteThenFailure::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + errorName(std::get<1>(info.param));
    });

namespace {

enum class Fault { Once, HalfThenFailure, FromNow };

struct UndoneStore {
    const char* name;
    Fault fault;
    Call call;
    On on;
    std::int64_t record;
    bool undone; // the old record is back at once
};

void PrintTo(const UndoneStore& c, std::ostream* out) { support::printName(c, out); }

// Failures after the journal holds the store's entry, over a stored record
// and on a new one; the last, where putting the old record back fails as
// well, leaves that to the next open.
const UndoneStore UndoneStores[] = {
    {"record_write_fails", Fault::Once, Call::Pwrite, On::DataFile, 2, true},
    {"half_written_then_fails", Fault::HalfThenFailure, Call::Pwrite, On::DataFile, 2, true},
    {"half_of_a_new_record_then_fails", Fault::HalfThenFailure, Call::Pwrite, On::DataFile, 3, true},
    {"flush_fails", Fault::Once, Call::Fdatasync, On::DataFile, 2, true},
    {"flush_of_a_new_record_fails", Fault::Once, Call::Fdatasync, On::DataFile, 3, true},
    {"emptying_the_journal_fails", Fault::Once, Call::Ftruncate, On::Journal, 2, true},
    {"every_flush_fails", Fault::FromNow, Call::Fdatasync, On::DataFile, 2, false},
};

class FailedStore : public testing::TestWithParam<UndoneStore> {};

} // namespace

// A store told as failed and taken back leaves the journal empty: a live
// entry would be applied again at the next start, to whatever file then
// bears the name. Only when the old record could not be put back does the
// entry stay, and the next open puts it back.
TEST_P(FailedStore, LeavesNoLiveJournalOnceUndone)
{
    const UndoneStore& c = GetParam();
    TwoRecordFile data;
    const std::string before = support::readBytes(data.path);
    const std::string journal = data.path + "-journal";

    FaultyCalls calls;
    {
        VerbFile file(calls);
        file.open(data.path, RecordLength);
        switch (c.fault) {
        case Fault::Once: calls.failNext(c.call, EIO, 0, c.on); break;
        case Fault::HalfThenFailure: calls.failAfterHalfWrite(EIO, c.on); break;
        case Fault::FromNow: calls.failFromNow(c.call, EIO, c.on); break;
        }
        EXPECT_THROW(file.write(c.record, NewSecond), FileError);
        EXPECT_TRUE(calls.fired());
        if (c.undone) {
            EXPECT_EQ(support::readBytes(data.path), before);
            EXPECT_EQ(std::filesystem::file_size(journal), 0u);
        } else {
            EXPECT_GT(std::filesystem::file_size(journal), 0u);
        }
    }
    EXPECT_EQ(std::filesystem::exists(journal), !c.undone);
    {
        VerbFile next;
        next.open(data.path, RecordLength);
        EXPECT_EQ(next.setAsideJournal(), "");
        next.close();
    }
    EXPECT_EQ(support::readBytes(data.path), before);
    EXPECT_FALSE(std::filesystem::exists(journal));
}

INSTANTIATE_TEST_SUITE_P(Each, FailedStore, testing::ValuesIn(UndoneStores), support::caseName);

namespace {

// What the file system lacks of the ways to rename without replacing.
enum class Lacking { Nothing, NoReplaceFlag, NoReplaceFlagNorLinks };

struct SetAsideFault {
    const char* name;
    Call call;
    int skip; // uses of the call on the journal that succeed first
    FileError::Operation operation;
    Lacking lacking = Lacking::Nothing;
    // The name the journal is to be kept under counts as the data file's.
    On on = On::Journal;
};

void PrintTo(const SetAsideFault& c, std::ostream* out) { support::printName(c, out); }

// Setting a journal aside: renamed beside the file (by renameat2, else by
// a hard link, else by a plain rename to a name seen free), then a new one
// made (opened, seen to be a regular file of one link, made blocking).
const SetAsideFault SetAsideFaults[] = {
    {"rename", Call::Rename, 0, Op::Open},
    {"open_the_new_journal", Call::Open, 1, Op::Open},
    {"fstat_the_new_journal", Call::Fstat, 1, Op::Length},
    {"clear_nonblocking_of_the_new_journal", Call::SetStatusFlags, 1, Op::Open},
    // Without RENAME_NOREPLACE: a second name, then the first removed.
    {"link", Call::Link, 0, Op::Open, Lacking::NoReplaceFlag},
    {"unlink_after_the_link", Call::Unlink, 0, Op::Open, Lacking::NoReplaceFlag},
    // Without hard links either, as FAT: the name seen free, then renamed.
    {"name_check_before_a_plain_rename", Call::Lstat, 1, Op::Open, Lacking::NoReplaceFlagNorLinks, On::DataFile},
    {"plain_rename", Call::PlainRename, 0, Op::Open, Lacking::NoReplaceFlagNorLinks},
};

class SettingAside : public testing::TestWithParam<std::tuple<SetAsideFault, int>> {};

} // namespace

// A failure while a journal is set aside fails the start, naming the
// journal, and changes nothing of the table; the next start keeps the
// journal aside just once.
TEST_P(SettingAside, FailsTheOpenAndKeepsTheTable)
{
    const auto [fault, error] = GetParam();
    TwoRecordFile data;
    const std::string before = support::readBytes(data.path);
    const std::string journal = data.path + "-journal";
    support::writeBytes(journal, "not a journal of this table");

    FaultyCalls calls;
    if (fault.lacking != Lacking::Nothing)
        calls.lacks(Call::Rename, EINVAL);
    if (fault.lacking == Lacking::NoReplaceFlagNorLinks)
        calls.lacks(Call::Link, EPERM);
    calls.failNext(fault.call, error, fault.skip, fault.on);
    {
        VerbFile file(calls);
        try {
            file.open(data.path, RecordLength);
            ADD_FAILURE() << "the open did not fail";
        } catch (const FileError& e) {
            expectReported(e, fault.operation, journal, error);
        }
        EXPECT_TRUE(calls.fired());
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_EQ(calls.openDescriptors(), 0);
    EXPECT_EQ(support::readBytes(data.path), before);
    {
        VerbFile next;
        next.open(data.path, RecordLength);
        next.close();
    }
    EXPECT_EQ(support::readBytes(data.path), before);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data.folder.file("")))
        if (entry.path().filename().string().starts_with("esp_verb.dat-journal.invalid-")) {
            ++kept;
            EXPECT_EQ(support::readBytes(entry.path().string()), "not a journal of this table");
        }
    EXPECT_EQ(kept, 1);
    EXPECT_FALSE(std::filesystem::exists(journal));
}

INSTANTIATE_TEST_SUITE_P(EachCallEachError, SettingAside,
    testing::Combine(testing::ValuesIn(SetAsideFaults), testing::ValuesIn(Errors)),
    [](const testing::TestParamInfo<SettingAside::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + errorName(std::get<1>(info.param));
    });
