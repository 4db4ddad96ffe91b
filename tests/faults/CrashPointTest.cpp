// A crash at each step of a store: a child process stores through a seam
// that ends it (_exit, as abruptly as a kill) at one chosen system call,
// before it, after it, or half way through a write, as Linux leaves a write
// cut at a page boundary. The next open finds the file with the record as
// it was, or with the new record whole once that reached the file whole,
// and the file's old length; and it leaves no journal behind. A second
// crash, or a failing call, while the open puts a record back only leaves
// that to the open after. A journal a crash left is never applied to
// another table put under the name before the next start, nor after the
// name was renamed over while the store was under way; and a store that
// failed and was taken back leaves no live journal for a crash to keep.

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "FaultyCalls.h"
#include "support/TempDir.h"
#include "support/FileBytes.h"
#include "verbdata/VerbFile.h"
#include "support/CaseName.h"

using faults::Call;
using faults::On;
using verbdata::VerbFile;
using verbdata::VerbRecord;

namespace {

constexpr int RecordLength = 1060;

enum class When { Before, HalfWay, After };

// Real calls until the chosen one, where the process ends.
class CrashingCalls : public verbdata::SystemCalls {
public:
    CrashingCalls(Call call, On on, When when)
        : call_(call)
        , on_(on)
        , when_(when)
    {
    }

    int open(const char* path, int flags, mode_t mode) override
    {
        return opened(SystemCalls::open(path, flags, mode), path, flags);
    }
    int openAt(int folder, const char* name, int flags, mode_t mode) override
    {
        return opened(SystemCalls::openAt(folder, name, flags, mode), name, flags);
    }
    ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) override
    {
        if (!chosen(Call::Pwrite, fd))
            return SystemCalls::pwrite(fd, buffer, count, offset);
        if (when_ == When::HalfWay)
            SystemCalls::pwrite(fd, buffer, count / 2, offset);
        return crash([&] { return SystemCalls::pwrite(fd, buffer, count, offset); });
    }
    int fdatasync(int fd) override
    {
        return chosen(Call::Fdatasync, fd) ? crash([&] { return SystemCalls::fdatasync(fd); })
                                           : SystemCalls::fdatasync(fd);
    }
    int ftruncate(int fd, off_t length) override
    {
        return chosen(Call::Ftruncate, fd) ? crash([&] { return SystemCalls::ftruncate(fd, length); })
                                           : SystemCalls::ftruncate(fd, length);
    }

private:
    int opened(int fd, const std::string& path, int flags)
    {
        if (fd >= 0)
            opened_[fd] = (flags & O_DIRECTORY) ? On::Folder : path.ends_with("-journal") ? On::Journal : On::DataFile;
        return fd;
    }
    bool chosen(Call call, int fd) const
    {
        auto it = opened_.find(fd);
        return call == call_ && it != opened_.end() && it->second == on_;
    }
    template <typename Real>
    int crash(Real real)
    {
        if (when_ == When::After)
            real();
        _exit(0);
    }

    Call call_;
    On on_;
    When when_;
    std::map<int, On> opened_;
};

VerbRecord recordOf(std::u16string_view text)
{
    VerbRecord record;
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        record.setField(i, text);
    return record;
}

// Runs `action` on the file in a child that the seam may end; the child's
// own failures end it with status 1.
template <typename Action>
void inChild(Call call, On on, When when, Action action)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            CrashingCalls calls(call, on, when);
            action(calls);
        } catch (...) {
            _exit(1);
        }
        _exit(2); // the chosen call never came
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

struct CrashPoint {
    const char* name;
    Call call;
    On on;
    When when;
    bool landed; // the new record is what the next open finds
};

void PrintTo(const CrashPoint& c, std::ostream* out) { support::printName(c, out); }

const CrashPoint CrashPoints[] = {
    {"journal_write_half_way", Call::Pwrite, On::Journal, When::HalfWay, false},
    {"before_journal_flush", Call::Fdatasync, On::Journal, When::Before, false},
    {"record_write_begun", Call::Pwrite, On::DataFile, When::Before, false},
    {"record_write_half_way", Call::Pwrite, On::DataFile, When::HalfWay, false},
    {"record_written_not_flushed", Call::Pwrite, On::DataFile, When::After, true},
    {"record_flushed", Call::Fdatasync, On::DataFile, When::After, true},
    {"journal_emptied", Call::Ftruncate, On::Journal, When::After, true},
};

// Over a stored record, just past the end, and past a gap of two records.
const std::int64_t Records[] = {2, 3, 5};

// Two stored records; the store under test writes `fresh`.
class TwoRecords : public testing::Test {
protected:
    support::TempDir folder;
    const std::string path = folder.file("esp_verb.dat");
    const VerbRecord fresh = recordOf(u"ñandú 話した");

    void SetUp() override
    {
        VerbFile file;
        file.open(path, RecordLength);
        file.write(1, recordOf(u"hablar"));
        file.write(2, recordOf(u"añadir"));
        file.close();
    }

    std::string reopened()
    {
        VerbFile file;
        file.open(path, RecordLength);
        file.close();
        EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
        return support::readBytes(path);
    }

    std::string afterStore(std::int64_t n)
    {
        support::TempDir other;
        const std::string copy = other.file("esp_verb.dat");
        support::writeBytes(copy, support::readBytes(path));
        VerbFile file;
        file.open(copy, RecordLength);
        file.write(n, fresh);
        file.close();
        return support::readBytes(copy);
    }
};

class CrashDuringStore : public TwoRecords,
                         public testing::WithParamInterface<std::tuple<CrashPoint, std::int64_t>> {};

} // namespace

TEST_P(CrashDuringStore, NextOpenFindsTheOldRecordOrTheNewOneWhole)
{
    const auto [point, n] = GetParam();
    const std::string before = support::readBytes(path);
    const std::string after = afterStore(n);

    inChild(point.call, point.on, point.when, [&](verbdata::SystemCalls& calls) {
        VerbFile file(calls);
        file.open(path, RecordLength);
        file.write(n, fresh);
    });

    EXPECT_EQ(reopened(), point.landed ? after : before);
}

INSTANTIATE_TEST_SUITE_P(EachStepEachPlace, CrashDuringStore,
    testing::Combine(testing::ValuesIn(CrashPoints), testing::ValuesIn(Records)),
    [](const testing::TestParamInfo<CrashDuringStore::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_record_" + std::to_string(std::get<1>(info.param));
    });

namespace {

// An append of several records after the two, all under one journal entry:
// a crash anywhere leaves the table as before it, or with all of them.
class CrashDuringAppend : public TwoRecords,
                          public testing::WithParamInterface<std::tuple<CrashPoint, std::int64_t>> {
protected:
    static std::vector<VerbRecord> batch(std::int64_t count)
    {
        std::vector<VerbRecord> records;
        for (std::int64_t i = 0; i < count; ++i)
            records.push_back(recordOf(i % 2 ? u"añadir 足す" : u"ñandú"));
        return records;
    }
};

} // namespace

TEST_P(CrashDuringAppend, NextOpenFindsTheTableBeforeOrWithTheWholeBatch)
{
    const auto [point, count] = GetParam();
    const std::vector<VerbRecord> records = batch(count);
    const std::string before = support::readBytes(path);
    std::string after;
    {
        support::TempDir other;
        const std::string copy = other.file("esp_verb.dat");
        support::writeBytes(copy, before);
        VerbFile file;
        file.open(copy, RecordLength);
        file.append(records);
        file.close();
        after = support::readBytes(copy);
    }
    ASSERT_EQ(after.size(), before.size() + static_cast<std::size_t>(count * RecordLength));

    inChild(point.call, point.on, point.when, [&](verbdata::SystemCalls& calls) {
        VerbFile file(calls);
        file.open(path, RecordLength);
        file.append(records);
    });

    EXPECT_EQ(reopened(), point.landed ? after : before);
}

INSTANTIATE_TEST_SUITE_P(EachStepEachSize, CrashDuringAppend,
    testing::Combine(testing::ValuesIn(CrashPoints), testing::Values<std::int64_t>(2, 300)),
    [](const testing::TestParamInfo<CrashDuringAppend::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param)) + "_records";
    });

namespace {

struct RollBackCrash {
    const char* name;
    std::int64_t record;
    Call call;
    On on;
    When when;
};

void PrintTo(const RollBackCrash& c, std::ostream* out) { support::printName(c, out); }

// The steps of putting a torn record back at open: its old bytes, the old
// length (the whole of it for a record that was new), the flush, and
// emptying the journal.
const RollBackCrash RollBackCrashes[] = {
    {"old_bytes_half_way", 2, Call::Pwrite, On::DataFile, When::HalfWay},
    {"before_the_flush", 2, Call::Fdatasync, On::DataFile, When::Before},
    {"before_emptying_the_journal", 2, Call::Ftruncate, On::Journal, When::Before},
    {"before_cutting_a_new_record", 3, Call::Ftruncate, On::DataFile, When::Before},
    {"after_cutting_past_a_gap", 5, Call::Ftruncate, On::DataFile, When::After},
};

class CrashDuringRollBack : public TwoRecords, public testing::WithParamInterface<RollBackCrash> {};

} // namespace

// Putting the old record back is itself cut short by a second crash: the
// open after that finishes the job.
TEST_P(CrashDuringRollBack, IsFinishedByTheNextOpen)
{
    const RollBackCrash& c = GetParam();
    const std::string before = support::readBytes(path);

    inChild(Call::Pwrite, On::DataFile, When::HalfWay, [&](verbdata::SystemCalls& calls) {
        VerbFile file(calls);
        file.open(path, RecordLength);
        file.write(c.record, fresh);
    });
    inChild(c.call, c.on, c.when, [&](verbdata::SystemCalls& calls) {
        VerbFile file(calls);
        file.open(path, RecordLength);
    });

    EXPECT_EQ(reopened(), before);
}

INSTANTIATE_TEST_SUITE_P(EachStep, CrashDuringRollBack, testing::ValuesIn(RollBackCrashes), support::caseName);

namespace {

struct RollBackFault {
    const char* name;
    std::int64_t record;
    Call call;
    On on;
    bool aboutJournal; // the error names the journal
};

void PrintTo(const RollBackFault& c, std::ostream* out) { support::printName(c, out); }

const RollBackFault RollBackFaults[] = {
    {"reading_the_journal", 2, Call::Pread, On::Journal, true},
    {"reading_the_record", 2, Call::Pread, On::DataFile, false},
    {"writing_the_old_bytes", 2, Call::Pwrite, On::DataFile, false},
    {"cutting_a_new_record", 3, Call::Ftruncate, On::DataFile, false},
    {"flushing", 2, Call::Fdatasync, On::DataFile, false},
    {"emptying_the_journal", 2, Call::Ftruncate, On::Journal, true},
};

class FaultDuringRollBack : public TwoRecords, public testing::WithParamInterface<RollBackFault> {};

} // namespace

// A system call failing while a torn record is put back fails the open,
// naming the file and the reason, with nothing left open; the next open
// puts it back.
TEST_P(FaultDuringRollBack, FailsTheOpenAndTheNextOpenFinishes)
{
    const RollBackFault& c = GetParam();
    const std::string before = support::readBytes(path);
    inChild(Call::Pwrite, On::DataFile, When::HalfWay, [&](verbdata::SystemCalls& calls) {
        VerbFile file(calls);
        file.open(path, RecordLength);
        file.write(c.record, fresh);
    });

    faults::FaultyCalls calls;
    calls.failNext(c.call, EIO, 0, c.on);
    {
        VerbFile file(calls);
        try {
            file.open(path, RecordLength);
            ADD_FAILURE() << "the open did not fail";
        } catch (const verbdata::FileError& e) {
            EXPECT_EQ(e.operation(), verbdata::FileError::Operation::Open);
            EXPECT_EQ(e.fileName(), c.aboutJournal ? path + "-journal" : path);
            EXPECT_EQ(e.errorNumber(), EIO);
        }
        EXPECT_FALSE(file.isOpen());
    }
    EXPECT_TRUE(calls.fired());
    EXPECT_EQ(calls.openDescriptors(), 0);
    EXPECT_EQ(reopened(), before);
}

INSTANTIATE_TEST_SUITE_P(EachStep, FaultDuringRollBack, testing::ValuesIn(RollBackFaults), support::caseName);

namespace {

enum class Replacement { RestoredFromABackup, CopiedBackInPlace };

struct Replaced {
    const char* name;
    Replacement how;
};

void PrintTo(const Replaced& c, std::ostream* out) { support::printName(c, out); }

// Between the crash and the next start the table is put back from a
// backup: a new file renamed over the name, or the old one rewritten in
// place; either has more records than the one the store was made on.
const Replaced Replacements[] = {
    {"restored_from_a_backup", Replacement::RestoredFromABackup},
    {"copied_back_in_place", Replacement::CopiedBackInPlace},
};

std::string fiftyRecords()
{
    support::TempDir scratch;
    const std::string file = scratch.file("backup.dat");
    VerbFile table;
    table.open(file, RecordLength);
    for (int n = 1; n <= 50; ++n)
        table.write(n, recordOf(u"copia " + std::u16string(1, static_cast<char16_t>(u'A' + n % 26))));
    table.close();
    return support::readBytes(file);
}

class CrashThenReplaced : public TwoRecords,
                          public testing::WithParamInterface<std::tuple<CrashPoint, Replaced, std::int64_t>> {};

} // namespace

// The journal a crash left is not applied to another table under the
// name: the table is found as it was put there, and whatever journal was
// whole is kept aside, unused.
TEST_P(CrashThenReplaced, LeavesTheTableFoundUnderTheName)
{
    const auto [point, replaced, n] = GetParam();
    inChild(point.call, point.on, point.when, [&](verbdata::SystemCalls& calls) {
        VerbFile file(calls);
        file.open(path, RecordLength);
        file.write(n, fresh);
    });
    const std::string backup = fiftyRecords();
    if (replaced.how == Replacement::RestoredFromABackup) {
        const std::string copy = folder.file("backup.dat");
        support::writeBytes(copy, backup);
        ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
    } else {
        support::writeBytes(path, backup);
    }

    EXPECT_EQ(reopened(), backup);
}

INSTANTIATE_TEST_SUITE_P(EachStepEachWay, CrashThenReplaced,
    testing::Combine(testing::ValuesIn(CrashPoints), testing::ValuesIn(Replacements), testing::ValuesIn(Records)),
    [](const testing::TestParamInfo<CrashThenReplaced::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name + "_record_"
            + std::to_string(std::get<2>(info.param));
    });

namespace {

struct FailedThenCrash {
    const char* name;
    Call call;
    On on;
    bool half; // the record half written before the failure
};

void PrintTo(const FailedThenCrash& c, std::ostream* out) { support::printName(c, out); }

const FailedThenCrash FailedThenCrashes[] = {
    {"record_write_fails", Call::Pwrite, On::DataFile, false},
    {"half_written_then_fails", Call::Pwrite, On::DataFile, true},
    {"flush_fails", Call::Fdatasync, On::DataFile, false},
    {"emptying_the_journal_fails", Call::Ftruncate, On::Journal, false},
};

class CrashAfterAFailedStore : public TwoRecords,
                               public testing::WithParamInterface<std::tuple<FailedThenCrash, std::int64_t>> {};

} // namespace

// A store that failed and was taken back, and then a crash before the end:
// the journal left behind is empty, so nothing of that store can reach the
// table found at the next start.
TEST_P(CrashAfterAFailedStore, LeavesAnEmptyJournal)
{
    const auto [c, n] = GetParam();
    const std::string before = support::readBytes(path);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        faults::FaultyCalls calls;
        VerbFile file(calls);
        try {
            file.open(path, RecordLength);
            if (c.half)
                calls.failAfterHalfWrite(EIO, c.on);
            else
                calls.failNext(c.call, EIO, 0, c.on);
            file.write(n, fresh);
        } catch (const verbdata::FileError&) {
            _exit(calls.fired() ? 0 : 3);
        }
        _exit(2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    EXPECT_EQ(support::readBytes(path), before);
    ASSERT_TRUE(std::filesystem::exists(path + "-journal"));
    EXPECT_EQ(std::filesystem::file_size(path + "-journal"), 0u);
    EXPECT_EQ(reopened(), before);
}

INSTANTIATE_TEST_SUITE_P(EachFailureEachPlace, CrashAfterAFailedStore,
    testing::Combine(testing::ValuesIn(FailedThenCrashes), testing::ValuesIn(Records)),
    [](const testing::TestParamInfo<CrashAfterAFailedStore::ParamType>& info) {
        return std::string(std::get<0>(info.param).name) + "_record_" + std::to_string(std::get<1>(info.param));
    });

namespace {

class CrashAfterTheFileWasReplaced : public TwoRecords, public testing::WithParamInterface<CrashPoint> {};

} // namespace

// Another program renames a new table over the name while a copy has the
// old one open; that copy's next store is refused, and a crash at any
// step of it leaves the new table as it was put there.
TEST_P(CrashAfterTheFileWasReplaced, LeavesTheNewTableAlone)
{
    const CrashPoint& point = GetParam();
    const std::string newer = fiftyRecords();
    inChild(point.call, point.on, point.when, [&](verbdata::SystemCalls& calls) {
        VerbFile file(calls);
        file.open(path, RecordLength);
        const std::string copy = folder.file("newer.dat");
        support::writeBytes(copy, newer);
        if (::rename(copy.c_str(), path.c_str()) != 0)
            _exit(4);
        try {
            file.write(2, fresh);
        } catch (const verbdata::FileError& e) {
            // Refused before anything was written: the crash comes now.
            _exit(e.operation() == verbdata::FileError::Operation::Replaced ? 0 : 5);
        }
    });

    EXPECT_EQ(support::readBytes(path), newer);
    EXPECT_EQ(reopened(), newer);
}

INSTANTIATE_TEST_SUITE_P(EachStep, CrashAfterTheFileWasReplaced, testing::ValuesIn(CrashPoints), support::caseName);

namespace {

enum class Reached { LinkToTheFile, LinkToALink, LinkToItsFolder };

struct ThroughALink {
    const char* name;
    Reached reached;
};

void PrintTo(const ThroughALink& c, std::ostream* out) { support::printName(c, out); }

const ThroughALink ThroughLinks[] = {
    {"esp_verb_dat_a_link_to_the_table", Reached::LinkToTheFile},
    {"a_link_to_a_link_to_the_table", Reached::LinkToALink},
    {"a_link_to_the_table_s_folder", Reached::LinkToItsFolder},
};

class CrashThroughALink : public TwoRecords, public testing::WithParamInterface<ThroughALink> {};

} // namespace

// The table is reached through a symbolic link when a store is cut short:
// the journal is beside the real file, so opening the table by its real
// name puts the record back, and no journal is left beside the link.
TEST_P(CrashThroughALink, TheJournalIsBesideTheRealFile)
{
    const ThroughALink& c = GetParam();
    const std::string before = support::readBytes(path);
    support::TempDir elsewhere;
    std::string linked;
    switch (c.reached) {
    case Reached::LinkToTheFile:
        linked = elsewhere.file("esp_verb.dat");
        ASSERT_EQ(::symlink(path.c_str(), linked.c_str()), 0);
        break;
    case Reached::LinkToALink:
        ASSERT_EQ(::symlink(path.c_str(), elsewhere.file("middle.dat").c_str()), 0);
        linked = elsewhere.file("esp_verb.dat");
        ASSERT_EQ(::symlink("middle.dat", linked.c_str()), 0);
        break;
    case Reached::LinkToItsFolder:
        ASSERT_EQ(::symlink(folder.file("").c_str(), elsewhere.file("tables").c_str()), 0);
        linked = elsewhere.file("tables/esp_verb.dat");
        break;
    }

    inChild(Call::Pwrite, On::DataFile, When::HalfWay, [&](verbdata::SystemCalls& calls) {
        VerbFile file(calls);
        file.open(linked, RecordLength);
        file.write(2, fresh);
    });
    ASSERT_NE(support::readBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("esp_verb.dat-journal")));
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("middle.dat-journal")));

    EXPECT_EQ(reopened(), before);
    // And the link finds the same journal: a store through it, cut again.
    inChild(Call::Pwrite, On::DataFile, When::HalfWay, [&](verbdata::SystemCalls& calls) {
        VerbFile file(calls);
        file.open(linked, RecordLength);
        file.write(3, fresh);
    });
    {
        VerbFile file;
        file.open(linked, RecordLength);
        EXPECT_EQ(std::filesystem::weakly_canonical(file.journalName()).string(),
            std::filesystem::canonical(path).string() + "-journal");
        file.close();
    }
    EXPECT_EQ(support::readBytes(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(Each, CrashThroughALink, testing::ValuesIn(ThroughLinks), support::caseName);

namespace {

struct PluggedIn {
    const char* name;
    std::uint64_t deviceShift;
    std::uint64_t inodeShift;
    long fileSystem; // as statfs tells it; 0: the real one
    // Without renameat2's RENAME_NOREPLACE and hard links, as FAT.
    bool withoutNoReplaceOrLinks;
    bool otherRecords; // the table was rewritten elsewhere before it came back
};

void PrintTo(const PluggedIn& c, std::ostream* out) { support::printName(c, out); }

constexpr long Fuse = 0x65735546;
constexpr long Vfat = 0x4d44;

const PluggedIn PluggedInCases[] = {
    {"under_another_device_number", 7, 0, 0, false, false},
    {"fat_via_fuse_with_new_inodes", 7, 1000, Fuse, true, false},
    {"fat_with_new_inodes", 3, 55, Vfat, true, false},
    // The bytes still tell another table; its journal is kept aside.
    {"fat_via_fuse_holding_other_records", 7, 1000, Fuse, true, true},
    {"ext4_with_another_inode", 0, 1000, 0, false, false},
};

class CrashThenPluggedInAgain : public TwoRecords, public testing::WithParamInterface<PluggedIn> {};

} // namespace

// A store is torn on a removable disk, which comes back under another
// device number, and on FAT or FUSE with new inode numbers too. The journal
// is the table's by its name and its bytes: the record is put back and
// nothing is set aside. Only where inodes are stable does another inode
// make it another table's; a table that holds other bytes is left as it is
// and its journal kept aside, by a plain rename where the file system has
// nothing better.
TEST_P(CrashThenPluggedInAgain, TheTornRecordIsPutBack)
{
    const PluggedIn& c = GetParam();
    const std::string before = support::readBytes(path);
    const std::string journal = path + "-journal";
    inChild(Call::Pwrite, On::DataFile, When::HalfWay, [&](verbdata::SystemCalls& calls) {
        VerbFile file(calls);
        file.open(path, RecordLength);
        file.write(2, fresh);
    });
    const std::string left = support::readBytes(journal);
    ASSERT_FALSE(left.empty());
    std::string found = support::readBytes(path);
    ASSERT_NE(found, before);
    if (c.otherRecords) {
        found = fiftyRecords().substr(0, found.size());
        support::writeBytes(path, found);
    }

    faults::FaultyCalls calls;
    calls.remount(c.deviceShift, c.inodeShift, c.fileSystem);
    if (c.withoutNoReplaceOrLinks) {
        calls.lacks(Call::Rename, EINVAL);
        calls.lacks(Call::Link, EPERM);
    }
    const bool otherTable = c.otherRecords || (c.inodeShift != 0 && c.fileSystem == 0);
    {
        VerbFile file(calls);
        file.open(path, RecordLength);
        if (otherTable) {
            ASSERT_NE(file.setAsideJournal(), "");
            EXPECT_EQ(support::readBytes(file.setAsideJournal()), left);
        } else {
            EXPECT_EQ(file.setAsideJournal(), "");
        }
        file.write(1, fresh);
        file.close();
    }
    EXPECT_FALSE(std::filesystem::exists(journal));
    std::string expected = otherTable ? found : before;
    expected.replace(0, RecordLength, afterStore(1).substr(0, RecordLength));
    EXPECT_EQ(support::readBytes(path), expected);
}

INSTANTIATE_TEST_SUITE_P(Each, CrashThenPluggedInAgain, testing::ValuesIn(PluggedInCases), support::caseName);
