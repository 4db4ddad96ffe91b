// Writing an export whole or not at all, and reading an import file: every
// failing step leaves the earlier file as it was, no temporary file behind,
// and says which step failed and why.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/FileBytes.h"
#include "exchange/ExchangeFileError.h"
#include "exchange/Export.h"
#include "exchange/FileAccess.h"
#include "exchange/OwnFiles.h"
#include "exchange/WriteCalls.h"
#include "support/CaseName.h"
#include "support/FileSnapshot.h"
#include "verbdata/FileError.h"
#include "verbdata/RecordArithmetic.h"

namespace {

using exchange::ExchangeFileError;
using Step = exchange::ExchangeFileError::Step;

// Tests replaceFile, the streamed exports and readWholeFile by handing them a WriteCalls object
// whose virtual system calls can be made to fail. A replacement fills and syncs a temporary file,
// then renames it over the target, so the fault tests break one step and afterwards compare the
// target's bytes and the folder's entries. Later tests work on real files in a fresh temporary
// folder: which targets OwnFiles refuses, how links and pipes are treated, and how a stale
// temporary is told from one in use. The values here choose the call that FaultyCalls breaks.
enum class Call { Mkstemp, Fchmod, Write, ShortWriteThenFail, WriteNothing, Fsync, Close, Rename, FolderFsync, Read };

// The real calls, one of which fails with `error`.
class FaultyCalls : public exchange::WriteCalls {
public:
    FaultyCalls(Call failing, int error) : failing_(failing), error_(error) {}

    int mkstemp(char* pattern) override { return fail(Call::Mkstemp) ? -1 : WriteCalls::mkstemp(pattern); }
    int fchmod(int fd, mode_t mode) override { return fail(Call::Fchmod) ? -1 : WriteCalls::fchmod(fd, mode); }
    ssize_t write(int fd, const void* buffer, size_t count) override
    {
        // Counted before the checks, so the first call sees 1. ShortWriteThenFail depends on it to
        // tell the first call from the ones after it.
        ++writes_;
        // Passes on half of the request and returns that smaller count, as write(2) may. Asked for
        // 100000 bytes, it stores 50000, and the caller has to come back for the rest, where the
        // failure waits.
        if (failing_ == Call::ShortWriteThenFail && writes_ == 1)
            return WriteCalls::write(fd, buffer, count / 2);
        // Returns zero without touching errno, so the caller gets no reason from the system and
        // has to supply its own. A loop that took zero for progress would spin here without end.
        if (failing_ == Call::WriteNothing)
            return 0;
        if (fail(Call::Write) || (failing_ == Call::ShortWriteThenFail && fail(Call::ShortWriteThenFail)))
            return -1;
        return WriteCalls::write(fd, buffer, count);
    }
    int fsync(int fd) override
    {
        // Counts both uses of fsync: the first is for the temporary file, the second for the
        // folder after the rename. The counter is the only thing that tells them apart, as the
        // descriptor alone does not show which it is.
        ++syncs_;
        // The count is tested before fail is called, because fail sets errno as it answers.
        // FolderFsync therefore lets the first sync through untouched.
        if (fail(Call::Fsync) || (syncs_ == 2 && fail(Call::FolderFsync)))
            return -1;
        return WriteCalls::fsync(fd);
    }
    int close(int fd) override
    {
        // The descriptor is closed all the same, as close(2) does on EIO.
        const int r = WriteCalls::close(fd);
        return fail(Call::Close) ? -1 : r;
    }
    int rename(const char* from, const char* to) override
    {
        return fail(Call::Rename) ? -1 : WriteCalls::rename(from, to);
    }
    ssize_t read(int fd, void* buffer, size_t count) override
    {
        return fail(Call::Read) ? -1 : WriteCalls::read(fd, buffer, count);
    }

private:
    // Answers whether this is the call to break and, if so, sets errno as a side effect. The
    // callers return -1 straight after it, with no other call in between that could overwrite the
    // number.
    bool fail(Call call)
    {
        if (call != failing_)
            return false;
        errno = error_;
        return true;
    }
    Call failing_;
    int error_;
    int writes_ = 0;
    int syncs_ = 0;
};

// Directory iteration has no fixed order, so the names are sorted to compare with a literal list.
// Hidden names are included, which is what makes a leftover dot-named temporary show up in the
// comparisons.
std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct FaultCase {
    const char* name;
    Call call;
    int error;
    Step step;
    // The number the exception must carry. It equals `error` except for WriteNothing, where the
    // call sets no errno and the export reports ENOSPC itself.
    int reported;
};

class ReplaceFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ReplaceFault, LeavesTheEarlierFileAndNoTemporary)
{
    const FaultCase& c = GetParam();
    support::TempDir dir;
    const std::string target = dir.file("table.csv");
    support::writeBytes(target, "earlier contents");
    FaultyCalls calls(c.call, c.error);
    // Large enough that a half-finished write leaves a real part of the text in the temporary
    // file.
    const std::string bytes(100000, 'x');
    try {
        exchange::replaceFile(target, bytes, calls);
        ADD_FAILURE() << "no failure reported";
    } catch (const ExchangeFileError& e) {
        EXPECT_EQ(e.step(), c.step);
        EXPECT_EQ(e.errorNumber(), c.reported);
        EXPECT_EQ(e.fileName(), target);
        // The message has to include the system's own wording for the error, not just its number.
        EXPECT_NE(std::string(e.what()).find(std::strerror(c.reported)), std::string::npos) << e.what();
    }
    EXPECT_EQ(support::readBytes(target), "earlier contents");
    // The target as sole entry shows that the temporary was unlinked, including after a failed
    // close or rename, when its contents were already complete.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"table.csv"});
}

// Each row pairs the broken call with the step the exception must name. DiskFullPartWay and
// WriteTakesNothing both end as Step::Write, though the first has already stored some bytes and
// the second none.
INSTANTIATE_TEST_SUITE_P(
    Steps, ReplaceFault,
    testing::Values(FaultCase{"TemporaryNotCreated", Call::Mkstemp, EACCES, Step::CreateTemporary, EACCES},
                    FaultCase{"ModeNotSet", Call::Fchmod, EPERM, Step::SetMode, EPERM},
                    FaultCase{"DiskFull", Call::Write, ENOSPC, Step::Write, ENOSPC},
                    FaultCase{"DiskFullPartWay", Call::ShortWriteThenFail, EIO, Step::Write, EIO},
                    FaultCase{"WriteTakesNothing", Call::WriteNothing, 0, Step::Write, ENOSPC},
                    FaultCase{"FlushFails", Call::Fsync, EIO, Step::Sync, EIO},
                    FaultCase{"CloseFails", Call::Close, EIO, Step::Close, EIO},
                    FaultCase{"RenameFails", Call::Rename, EXDEV, Step::Rename, EXDEV}), support::caseName);

// An export written as it is made fails part way, after some of it is in
// the temporary file: the disk fills at its second write, or the table
// cannot be read at its second block. Either way the earlier file stays
// and the temporary is gone.
enum class Midway { DiskFull, TableUnreadable };
// Chooses which of the two exporters StreamedExportFault runs, since both write through the same
// kind of temporary.
enum class Format { Csv, Anki };

class DiskFullAtSecondWrite : public exchange::WriteCalls {
public:
    ssize_t write(int fd, const void* buffer, size_t count) override
    {
        // The call is counted before it fails, so `writes` ends at 2 when the exporter stops at
        // the first error. A retry would raise it further, which the test would notice.
        if (++writes == 2) {
            errno = ENOSPC;
            return -1;
        }
        return WriteCalls::write(fd, buffer, count);
    }
    int writes = 0;
};

struct MidwayCase {
    const char* name;
    Format format;
    Midway fault;
};

class StreamedExportFault : public testing::TestWithParam<MidwayCase> {};

TEST_P(StreamedExportFault, LeavesTheEarlierFileAndNoTemporary)
{
    const MidwayCase& c = GetParam();
    support::TempDir dir;
    const std::string target = dir.file("table.out");
    support::writeBytes(target, "earlier contents");

    // Records of ASCII letters only, each field full: enough text for
    // several writes, in several blocks.
    constexpr std::int64_t Count = 4 * exchange::RecordFeed::BlockRecords;
    // Counts the blocks asked for, so the fault can strike at the second one, when the first has
    // already been turned into text.
    int blocks = 0;
    // Stands in for the table: it fills `out` with n records on request. The start index is unused
    // because the content does not depend on the position.
    const exchange::StoredRecords stored(Count, [&](std::int64_t, std::int64_t n, char* out) {
        // Throws the table's own error type, which has to reach the caller as it is and not be
        // turned into an ExchangeFileError. The catch blocks below rely on that to tell the two
        // faults apart.
        if (++blocks == 2 && c.fault == Midway::TableUnreadable)
            throw verbdata::FileError(verbdata::FileError::Operation::Read, "esp_verb.dat", EIO);
        // Cycles a to z over all the bytes, so no slot has blanks or U+0000 that would be dropped
        // as filling and shorten the output.
        for (std::int64_t i = 0; i < n * verbdata::FileRecordLength; ++i)
            out[i] = static_cast<char>('a' + i % 26);
    });
    DiskFullAtSecondWrite calls;
    try {
        if (c.format == Format::Csv)
            exchange::exportCsv(stored, target, {}, calls);
        else
            exchange::exportAnki(stored, target, {}, exchange::DefaultAnkiDeck, calls);
        ADD_FAILURE() << "no failure reported";
    } catch (const ExchangeFileError& e) {
        // Both handlers check the fault that was asked for, so an error of the wrong kind fails
        // the test and does not pass as just any failure. ExchangeFileError is caught first
        // because a handler for a base type placed ahead of it would take it too.
        EXPECT_EQ(c.fault, Midway::DiskFull);
        EXPECT_EQ(e.step(), Step::Write);
        EXPECT_EQ(e.errorNumber(), ENOSPC);
        EXPECT_EQ(calls.writes, 2) << "the first write went through";
    } catch (const verbdata::FileError& e) {
        EXPECT_EQ(c.fault, Midway::TableUnreadable);
        EXPECT_EQ(e.operation(), verbdata::FileError::Operation::Read);
        EXPECT_EQ(e.errorNumber(), EIO);
        // By the time the second block is asked for, the Anki export has written at least once.
        // The CSV export may still hold its text in memory, so no earlier write is required of it.
        EXPECT_GE(calls.writes, c.format == Format::Anki ? 1 : 0);
    }
    EXPECT_EQ(support::readBytes(target), "earlier contents");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"table.out"});
}

INSTANTIATE_TEST_SUITE_P(
    PartWay, StreamedExportFault,
    testing::Values(MidwayCase{"CsvDiskFull", Format::Csv, Midway::DiskFull},
                    MidwayCase{"AnkiDiskFull", Format::Anki, Midway::DiskFull},
                    MidwayCase{"CsvTableUnreadable", Format::Csv, Midway::TableUnreadable},
                    MidwayCase{"AnkiTableUnreadable", Format::Anki, Midway::TableUnreadable}),
    support::caseName);

TEST(ReplaceReal, MissingFolderAndDirectoryInTheWay)
{
    support::TempDir dir;
    try {
        // The temporary is made in the target's folder, so a missing folder already shows as a
        // failure to create it, before there is anything to clean up.
        exchange::replaceFile(dir.file("nowhere/table.csv"), "x");
        ADD_FAILURE() << "no failure reported";
    } catch (const ExchangeFileError& e) {
        EXPECT_EQ(e.step(), Step::CreateTemporary);
        EXPECT_EQ(e.errorNumber(), ENOENT);
    }

    // A folder with the target's name does not stop the temporary from being made beside it. The
    // conflict comes at the rename, which refuses to put a file over a directory with EISDIR.
    const std::string folderTarget = dir.file("table.csv");
    std::filesystem::create_directory(folderTarget);
    try {
        exchange::replaceFile(folderTarget, "x");
        ADD_FAILURE() << "no failure reported";
    } catch (const ExchangeFileError& e) {
        EXPECT_EQ(e.step(), Step::Rename);
        EXPECT_EQ(e.errorNumber(), EISDIR);
        EXPECT_EQ(e.operation(), verbdata::FileError::Operation::Write);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folderTarget));
    // The folder is the one entry left, so the temporary was removed after the failed rename.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"table.csv"});
}

TEST(ReplaceWrites, NewFileTakesTheUsualModeAndAReplacedOneKeepsItsMode)
{
    support::TempDir dir;
    // The umask belongs to the whole process. It is set to a value whose effect is easy to see and
    // put back before the first ASSERT, which could otherwise leave the test with the mask still
    // changed.
    const mode_t mask = ::umask(027);
    const std::string fresh = dir.file("fresh.csv");
    exchange::replaceFile(fresh, "new");
    const std::string kept = dir.file("kept.csv");
    support::writeBytes(kept, "old");
    ::chmod(kept.c_str(), 0604);
    // The explicit length keeps the zero byte and what follows it; built from the pointer alone,
    // the string would end after "a".
    exchange::replaceFile(kept, std::string("a\0b", 3));
    ::umask(mask);

    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    // A new file gets 0666 less the umask: 0666 & ~027 = 0640. The replaced file keeps 0604, a
    // mode this umask would not allow, which shows that it was copied from the earlier file.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    EXPECT_EQ(support::readBytes(fresh), "new");
    EXPECT_EQ(support::readBytes(kept), std::string("a\0b", 3));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"fresh.csv", "kept.csv"}));
}

TEST(ReplaceWrites, AFolderFlushThatFailsAfterTheRenameIsNoFailure)
{
    support::TempDir dir;
    // At this point the new contents already stand under the target's name, so reporting a failure
    // would wrongly tell the caller that the earlier file is still there.
    FaultyCalls calls(Call::FolderFsync, EINVAL);
    exchange::replaceFile(dir.file("t.csv"), "done", calls);
    EXPECT_EQ(support::readBytes(dir.file("t.csv")), "done");
}

TEST(ReadWholeFile, GivesEveryByteOrSaysWhy)
{
    support::TempDir dir;
    std::string big;
    // As 7 is odd, i * 7 runs through all 256 byte values before repeating, zero and line ends
    // among them. The length of 300000 keeps the file from fitting into a small buffer.
    for (int i = 0; i < 300000; ++i)
        big += static_cast<char>(i * 7);
    support::writeBytes(dir.file("big"), big);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes; the size check
    // after it gives a short hint.
    EXPECT_TRUE(exchange::readWholeFile(dir.file("big")) == big);
    EXPECT_EQ(exchange::readWholeFile(dir.file("big")).size(), big.size());

    struct Case {
        std::string path;
        Call call;
        Step step;
        int error;
    };
    // The missing file names Mkstemp, which reading does not use, so the fake stays idle and
    // ENOENT comes from the real open. The second case opens the file normally and gets EIO at its
    // first read.
    for (const Case& c : {Case{dir.file("missing"), Call::Mkstemp, Step::Open, ENOENT},
                          Case{dir.file("big"), Call::Read, Step::Read, EIO}}) {
        FaultyCalls calls(c.call, EIO);
        try {
            exchange::readWholeFile(c.path, calls);
            ADD_FAILURE() << c.path << ": no failure reported";
        } catch (const ExchangeFileError& e) {
            EXPECT_EQ(e.step(), c.step) << c.path;
            EXPECT_EQ(e.errorNumber(), c.error) << c.path;
            EXPECT_EQ(e.fileName(), c.path);
        }
    }
}

// The real calls, but fstat tells a size smaller than the file's: a file
// that grows while it is read.
class ShrinkingStat : public exchange::WriteCalls {
public:
    int fstat(int fd, struct stat* st) override
    {
        const int r = WriteCalls::fstat(fd, st);
        // Reports at most 10 bytes, which passes a size check made before reading. Only a count
        // kept while the bytes come in can then find that the file is over the limit.
        st->st_size = std::min<off_t>(st->st_size, 10);
        return r;
    }
};

struct RefusalCase {
    const char* name;
    std::string path;   // a name in the test's folder, or an absolute path
    off_t size = -1;    // made sparse with truncate, when not -1
    // The default is the real import limit; cases with a small limit of their own can test the
    // boundary with about a thousand bytes.
    std::size_t limit = exchange::MaxImportBytes;
    bool growing = false;
    verbdata::FileError::Operation operation = verbdata::FileError::Operation::NotAFile;
    verbdata::FileError::Kind kind = verbdata::FileError::Kind::None;
    int error = 0;
};

// GoogleTest finds this by argument type and uses it to print the parameter. Without it, it would
// fall back to dumping the struct's raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) { support::printName(c, out); }

class ReadWholeFileRefusal : public testing::TestWithParam<RefusalCase> {};

// Only a regular file is read, and only up to the limit: what is larger
// than any table's CSV, a device such as /dev/zero that never ends, or a
// folder, is refused before its bytes are gathered.
TEST_P(ReadWholeFileRefusal, RefusesWhatIsNoRegularFileOrIsTooLarge)
{
    using verbdata::FileError;
    const RefusalCase& c = GetParam();
    support::TempDir dir;
    // An absolute path such as /dev/zero is used as it stands; other names are placed in the
    // test's own folder.
    const std::string path = c.path.front() == '/' ? c.path : dir.file(c.path);
    if (c.path == "folder")
        std::filesystem::create_directory(path);
    if (c.size >= 0) {
        // truncate needs an existing file, so an empty one is made first. Extending it then gives
        // the wanted size without writing the data, which keeps the gigabyte case cheap.
        support::writeBytes(path, "");
        ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
    }
    ShrinkingStat growing;
    try {
        exchange::readWholeFile(path, c.growing ? growing : exchange::WriteCalls::real(), c.limit);
        ADD_FAILURE() << "no failure reported";
    } catch (const ExchangeFileError& e) {
        EXPECT_EQ(e.operation(), c.operation);
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.errorNumber(), c.error);
        // The step follows from the operation: something that is no regular file stops as NotAFile
        // with no error number, while an oversized file counts as a failed Read with EFBIG and the
        // step TooLarge.
        EXPECT_EQ(e.step(), c.operation == FileError::Operation::NotAFile ? Step::NotAFile : Step::TooLarge);
        EXPECT_EQ(e.fileName(), path);
    }
}

using Op = verbdata::FileError::Operation;
using Kind = verbdata::FileError::Kind;

// PastAGivenLimit and GrowsPastTheLimitWhileRead use the same 1001 bytes against a limit of 1000.
// In the first fstat gives the true size; in the second it says 10, so the excess comes to light
// during the read.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadWholeFileRefusal,
    testing::Values(RefusalCase{"Device", "/dev/zero", -1, exchange::MaxImportBytes, false, Op::NotAFile, Kind::Device},
                    RefusalCase{"Folder", "folder", -1, exchange::MaxImportBytes, false, Op::NotAFile, Kind::Folder},
                    RefusalCase{"OneBytePastTheLimit", "big.csv", static_cast<off_t>(exchange::MaxImportBytes) + 1,
                                exchange::MaxImportBytes, false, Op::Read, Kind::None, EFBIG},
                    RefusalCase{"AGigabyte", "huge.csv", off_t{1} << 30, exchange::MaxImportBytes, false, Op::Read,
                                Kind::None, EFBIG},
                    RefusalCase{"PastAGivenLimit", "small.csv", 1001, 1000, false, Op::Read, Kind::None, EFBIG},
                    RefusalCase{"GrowsPastTheLimitWhileRead", "growing.csv", 1001, 1000, true, Op::Read, Kind::None,
                                EFBIG}),
    support::caseName);

TEST(ReadWholeFile, AFileOfTheLimitIsReadWhole)
{
    support::TempDir dir;
    const std::string bytes(1000, 'x');
    support::writeBytes(dir.file("t.csv"), bytes);
    // The limit is inclusive: 1000 bytes pass with a limit of 1000, where 1001 are refused above.
    EXPECT_EQ(exchange::readWholeFile(dir.file("t.csv"), exchange::WriteCalls::real(), 1000), bytes);
}

// Opening a FIFO for reading waits for a writer unless it is opened without
// blocking. Should the read wait, the test opens the writing end, so the
// read ends and the test fails instead of hanging.
TEST(ReadWholeFile, AFifoIsRefusedWithoutWaitingForAWriter)
{
    support::TempDir dir;
    const std::string path = dir.file("fifo.csv");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Runs on its own thread, forced by launch::async, so that the main thread stays free to
    // release it. A deferred task would not start until get() and could then block for good.
    auto reading = std::async(std::launch::async, [&]() -> std::string {
        try {
            exchange::readWholeFile(path);
            return "read";
        } catch (const verbdata::FileError& e) {
            return e.kind() == verbdata::FileError::Kind::Pipe ? "refused as a pipe" : "other failure";
        }
    });
    // Polls without waiting, so the loop ends as soon as the reader has refused the pipe.
    while (reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        // With O_NONBLOCK, opening the writing end fails at once while nobody has the pipe open
        // for reading. When it succeeds, a blocked reader has been let go, and closing the
        // descriptor gives it end of file.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
            break;
        }
        std::this_thread::yield();
    }
    EXPECT_EQ(reading.get(), "refused as a pipe");
}

// In a child process: 0 when reading `path` with 32 MB of address space to
// spare fails as a read without memory.
int readWithLittleRoom(const std::string& path)
{
    // The first number in /proc/self/statm is the process's total virtual size in pages, the same
    // quantity that RLIMIT_AS limits.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    // Present size plus 32 MB. A fixed limit could lie below what the process already has mapped,
    // and then unrelated allocations would fail before the read began.
    const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (32 << 20);
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
    // The return value becomes the child's exit code: 1 means the file was read after all, 2 a
    // failure of another sort, and 3 some other exception, for example a bad_alloc that was let
    // through.
    try {
        exchange::readWholeFile(path);
        return 1;
    } catch (const ExchangeFileError& e) {
        return e.errorNumber() == ENOMEM && e.operation() == verbdata::FileError::Operation::Read ? 0 : 2;
    } catch (...) {
        return 3;
    }
}

// Memory that runs short while the file is gathered is a failure to report,
// not an end of the program: in a child process whose address space leaves
// too little room for a file within the size limit.
TEST(ReadWholeFileDeathTest, MemoryThatRunsShortIsReportedAsAFailure)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer reserves a huge shadow region, which would leave the limit without meaning.
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    support::TempDir dir;
    const std::string path = dir.file("t.csv");
    support::writeBytes(path, "");
    // A sparse file of 96 MB, three times the room left to the child, so gathering it cannot
    // succeed.
    ASSERT_EQ(::truncate(path.c_str(), 96 << 20), 0);
    // The address space limit applies to the child process alone and cannot disturb later tests.
    // _Exit ends it at once without running destructors, so the child does not remove the
    // temporary folder that the parent still uses.
    EXPECT_EXIT(std::_Exit(readWithLittleRoom(path)), testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// The program's own files beside the table are never an export's target,
// however the target is spelled; a link's file is written and the link
// kept; what is not a file of its own is refused.

using Role = exchange::OwnFiles::Role;

// Keyed by full path and taken through subfolders, so comparing two maps finds files that were
// added or removed as well as changed ones.
std::map<std::string, support::FileSnapshot> snapshot(const std::string& folder)
{
    std::map<std::string, support::FileSnapshot> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        files[e.path().string()] = support::FileSnapshot::of(e.path().string());
    return files;
}

// The program's files in a folder as a session leaves them: the table, its
// journal, one set aside, the study database with its log and index.
struct OwnFolder {
    // Declared ahead of `table` because members are initialised in this order and the table's path
    // is built from the folder.
    support::TempDir dir;
    std::string table = dir.file("esp_verb.dat");
    OwnFolder()
    {
        // Two records of 53 slots with 20 bytes each: 2 * 1060 = 2120, so the file has the shape
        // of a table.
        support::writeBytes(table, std::string(2120, ' '));
        for (const char* name : {"esp_verb.dat-journal", "esp_verb.dat-journal.invalid-20261221-010203",
                                 "esp_verb.study.sqlite", "esp_verb.study.sqlite-wal", "esp_verb.study.sqlite-shm"})
            support::writeBytes(dir.file(name), std::string("own ") + name);
        // Gives the /sub/../ spelling a real folder to pass through, and holds the links that the
        // other spellings make.
        std::filesystem::create_directory(dir.file("sub"));
        // Each machine's study records, in a folder beside the table.
        std::filesystem::create_directory(dir.file("esp_verb.study"));
        for (const char* name : {"esp_verb.study/0123456789abcdef0123456789abcdef.sqlite",
                                 "esp_verb.study/0123456789abcdef0123456789abcdef.sqlite-journal"})
            support::writeBytes(dir.file(name), std::string("own ") + name);
    }
};

struct OwnName {
    const char* name;
    const char* file;
    Role role;
};
// The expected role for each file. SQLite's journal, log and index files share StudyWorkFile,
// wherever the database itself lies, while a set-aside table journal has a role apart from the
// live one.
const OwnName OwnNames[] = {
    {"Table", "esp_verb.dat", Role::Table},
    {"Journal", "esp_verb.dat-journal", Role::Journal},
    {"SetAsideJournal", "esp_verb.dat-journal.invalid-20261221-010203", Role::SetAsideJournal},
    {"StudyDatabase", "esp_verb.study.sqlite", Role::StudyDatabase},
    {"StudyLog", "esp_verb.study.sqlite-wal", Role::StudyWorkFile},
    {"StudyIndex", "esp_verb.study.sqlite-shm", Role::StudyWorkFile},
    {"MachinesStudyDatabase", "esp_verb.study/0123456789abcdef0123456789abcdef.sqlite", Role::StudyDatabase},
    {"MachinesStudyJournal", "esp_verb.study/0123456789abcdef0123456789abcdef.sqlite-journal", Role::StudyWorkFile},
};

// Makes GoogleTest print the short name in place of the struct's bytes.
void PrintTo(const OwnName& c, std::ostream* os) { *os << c.name; }

enum class Spelling { Plain, Dot, DotDot, SymbolicLink, HardLink };
const std::pair<const char*, Spelling> Spellings[] = {
    {"Plain", Spelling::Plain}, {"Dot", Spelling::Dot}, {"DotDot", Spelling::DotDot},
    {"SymbolicLink", Spelling::SymbolicLink}, {"HardLink", Spelling::HardLink},
};

// The name an export is given for `file` in `folder`, made so.
std::string spelled(const OwnFolder& own, const std::string& file, Spelling spelling)
{
    switch (spelling) {
    case Spelling::Plain: return own.dir.file(file);
    case Spelling::Dot: return own.dir.path() + "/./" + file;
    case Spelling::DotDot: return own.dir.path() + "/sub/../" + file;
    case Spelling::SymbolicLink:
        // A relative link is resolved from the folder that holds it, so the target needs ../ to
        // climb out of sub.
        std::filesystem::create_symlink("../" + file, own.dir.file("sub/export.csv"));
        return own.dir.file("sub/export.csv");
    case Spelling::HardLink:
        // A hard link is a second name for the same file, and nothing in its path points back to
        // the first. It can be recognised by the file's identity, not by resolving the name.
        std::filesystem::create_hard_link(own.dir.file(file), own.dir.file("sub/export.csv"));
        return own.dir.file("sub/export.csv");
    }
    // Reached by none of the five spellings; it gives the function a value on the path after the
    // switch.
    return {};
}

class OwnTarget : public testing::TestWithParam<std::tuple<OwnName, std::pair<const char*, Spelling>>> {};

TEST_P(OwnTarget, IsRefusedBeforeAnythingIsWritten)
{
    const auto& [name, spelling] = GetParam();
    OwnFolder own;
    const std::string target = spelled(own, name.file, spelling.second);
    // Taken after spelled(), which may itself create a link; otherwise that link would count as a
    // change made by the export.
    const auto before = snapshot(own.dir.path());
    const exchange::OwnFiles keep = exchange::OwnFiles::beside(own.table);

    try {
        exchange::replaceFile(target, "export", keep);
        ADD_FAILURE() << target << " was written";
    } catch (const exchange::RefusedTarget& e) {
        EXPECT_EQ(e.role(), name.role);
        EXPECT_EQ(e.fileName(), target);
        // The message has to quote the target as the user spelled it, not the path it resolves to.
        EXPECT_NE(e.text().find(target + " には書き出せません"), std::string::npos) << e.text();
    }
    // Equal snapshots cover the other files too, and would also show a temporary left behind by a
    // refusal that came late.
    EXPECT_EQ(snapshot(own.dir.path()), before) << "a file changed";
    // checkTarget gives the same refusal without any contents, so a caller can ask before it
    // starts making an export.
    EXPECT_THROW(exchange::checkTarget(target, keep), exchange::RefusedTarget);
}

INSTANTIATE_TEST_SUITE_P(Each, OwnTarget, testing::Combine(testing::ValuesIn(OwnNames), testing::ValuesIn(Spellings)),
                         [](const auto& info) {
                             // Joins both names into one, such as TableDotDot, since test names
                             // must be unique and may hold only letters, digits and underscores.
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).first;
                         });

// Names are refused before their files exist, beside the table as named and
// beside the file a linked table leads to, and nothing else is.
TEST(OwnTargets, KnownByNameBesideTheTableAndBesideTheFileItLeadsTo)
{
    support::TempDir dir;
    std::filesystem::create_directory(dir.file("real"));
    support::writeBytes(dir.file("real/table.dat"), std::string(1060, ' '));
    // Beside the link the names start with esp_verb.dat, beside the real file with table.dat. Both
    // sets belong to the program, so the cases below come from both folders.
    std::filesystem::create_symlink("real/table.dat", dir.file("esp_verb.dat"));
    const exchange::OwnFiles keep = exchange::OwnFiles::beside(dir.file("esp_verb.dat"));
    struct Case {
        std::string target;
        std::optional<Role> role;
    };
    // The last three cases come close to own names but are ordinary targets: another extension, a
    // suffix after .dat, and a journal name with one character too many. They must be written,
    // which guards against matching by prefix alone.
    for (const Case& c : {Case{"esp_verb.study.sqlite", Role::StudyDatabase}, Case{"esp_verb.study.sqlite-journal", Role::StudyWorkFile},
                          Case{"esp_verb.dat-journal.invalid-20260101-000000-2", Role::SetAsideJournal},
                          Case{"real/table.dat", Role::Table}, Case{"real/table.dat-journal", Role::Journal},
                          Case{"real/esp_verb.study.sqlite-wal", Role::StudyWorkFile},
                          Case{"esp_verb.csv", std::nullopt}, Case{"esp_verb.dat.csv", std::nullopt},
                          Case{"real/esp_verb.dat-journal2", std::nullopt}}) {
        const std::string target = dir.file(c.target);
        // Most of these names do not exist yet, so the snapshot also records absence, and a
        // refused target must still be absent afterwards.
        const support::FileSnapshot before = support::FileSnapshot::of(target);
        try {
            exchange::replaceFile(target, "export", keep);
            EXPECT_FALSE(c.role) << c.target << " was written";
            EXPECT_EQ(support::readBytes(target), "export");
        } catch (const exchange::RefusedTarget& e) {
            // An empty role equals no Role, so a refusal of a name that should have been allowed
            // fails here.
            EXPECT_EQ(e.role(), c.role) << c.target;
            EXPECT_EQ(support::FileSnapshot::of(target), before) << c.target;
        }
    }
    // The table's link and its contents have outlived all the attempts, including the one that
    // named real/table.dat directly.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("esp_verb.dat")));
    EXPECT_EQ(support::readBytes(dir.file("real/table.dat")), std::string(1060, ' '));
}

// A study database that is a link has SQLite's files beside the file it
// leads to, and those are refused too.
TEST(OwnTargets, TheFilesBesideALinkedStudyDatabase)
{
    support::TempDir dir;
    support::writeBytes(dir.file("esp_verb.dat"), std::string(1060, ' '));
    std::filesystem::create_directory(dir.file("sync"));
    support::writeBytes(dir.file("sync/study.sqlite"), "database");
    std::filesystem::create_symlink("sync/study.sqlite", dir.file("esp_verb.study.sqlite"));
    const exchange::OwnFiles keep = exchange::OwnFiles::beside(dir.file("esp_verb.dat"));
    // None of these files exists when the export is tried. They are known by adding SQLite's
    // suffixes to the resolved path sync/study.sqlite, which does not resemble the database's name
    // beside the table.
    for (const char* name : {"sync/study.sqlite-wal", "sync/study.sqlite-shm", "sync/study.sqlite-journal"}) {
        try {
            exchange::replaceFile(dir.file(name), "export", keep);
            ADD_FAILURE() << name << " was written";
        } catch (const exchange::RefusedTarget& e) {
            EXPECT_EQ(e.role(), Role::StudyWorkFile) << name;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    }
    // The database is refused by its direct path as well, although OwnFiles was given only the
    // table's path and had to follow the link to learn of it.
    EXPECT_THROW(exchange::replaceFile(dir.file("sync/study.sqlite"), "export", keep), exchange::RefusedTarget);
    EXPECT_EQ(support::readBytes(dir.file("sync/study.sqlite")), "database");
}

// A link is followed to its file, which is written (created when missing,
// through a chain of links too); the link itself stays a link.
TEST(LinkTarget, WritesTheFileItLeadsToAndKeepsTheLink)
{
    support::TempDir dir;
    std::filesystem::create_directory(dir.file("out"));
    support::writeBytes(dir.file("out/real.csv"), "earlier");
    ::chmod(dir.file("out/real.csv").c_str(), 0600);
    std::filesystem::create_symlink("out/real.csv", dir.file("link.csv"));
    std::filesystem::create_symlink("link.csv", dir.file("chain.csv"));
    // Its file does not exist yet, so the path cannot be resolved by asking for an existing file;
    // the link's text has to be read to learn where the new file belongs.
    std::filesystem::create_symlink("out/new.csv", dir.file("dangling.csv"));

    exchange::replaceFile(dir.file("chain.csv"), "through two links");
    exchange::replaceFile(dir.file("dangling.csv"), "created");

    for (const char* link : {"link.csv", "chain.csv", "dangling.csv"})
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(link))) << link;
    // The link's stored text is compared too, because a link that was removed and made again with
    // another path would still pass as a link.
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("link.csv")), "out/real.csv");
    EXPECT_EQ(support::readBytes(dir.file("out/real.csv")), "through two links");
    EXPECT_EQ(support::readBytes(dir.file("out/new.csv")), "created");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("out/real.csv").c_str(), &st), 0);
    // The mode comes from the file at the end of the chain. A symbolic link's own permission bits
    // would give something other than 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"chain.csv", "dangling.csv", "link.csv", "out"}));
    // Both folders are listed, since the temporary could have been left beside the link or beside
    // the file it leads to.
    EXPECT_EQ(entries(dir.file("out")), (std::vector<std::string>{"new.csv", "real.csv"}));
}

// A named pipe is neither opened (which would wait for a reader) nor
// replaced by a file; through a link neither.
TEST(PipeTarget, IsRefusedAndStaysAPipe)
{
    support::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("pipe", dir.file("pipe.csv"));
    // Through the link the answer must be the same, so the kind of file is looked at after the
    // link has been followed. In either case the one pipe must still be a pipe.
    for (const char* name : {"pipe", "pipe.csv"}) {
        try {
            exchange::replaceFile(dir.file(name), "x");
            ADD_FAILURE() << name << " was written";
        } catch (const exchange::RefusedTarget& e) {
            EXPECT_EQ(e.kind(), verbdata::FileError::Kind::Pipe);
            EXPECT_NE(e.text().find("名前付きパイプ"), std::string::npos) << e.text();
        }
        EXPECT_TRUE(std::filesystem::is_fifo(dir.file("pipe"))) << name;
    }
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"pipe", "pipe.csv"}));
}

// What an export cut short leaves (its own temporary, unlocked and old) is
// removed by the next export into the folder; another export's temporary
// (locked, or just made) and other programs' files stay.
TEST(StaleTemporary, OnlyOursLeftByAKilledExportIsRemoved)
{
    support::TempDir dir;
    // The contents are written before the times are set back, because writing would make the file
    // new again. Both access and modification time go back by one hour.
    const auto make = [&](const std::string& name, bool old) {
        support::writeBytes(dir.file(name), "part of an export");
        if (old) {
            const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            EXPECT_EQ(::utimensat(AT_FDCWD, dir.file(name).c_str(), times, 0), 0);
        }
    };
    // Ours are hidden names that end in .tavorin- and six characters, the part mkstemp fills in.
    // The other files each miss one condition: too young, locked, without the marker, or not
    // hidden.
    make(".table.csv.tavorin-Ab12Cd", true);      // killed: removed
    make(".other.txt.tavorin-zz99ZZ", true);      // killed, another target: removed
    make(".table.csv.tavorin-Fresh1", false);     // just made
    make(".table.csv.tavorin-Held00", true);      // an export under way holds it
    make(".table.csv.Ab12Cd", true);              // another program's
    make("table.csv.tavorin-Ab12Cd", true);       // not hidden
    // An flock lock belongs to the opened description, so a lock held here conflicts with one
    // asked for through another open, even inside the same process. It must stay open until the
    // export has finished, as closing releases it.
    const int held = ::open(dir.file(".table.csv.tavorin-Held00").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    exchange::replaceFile(dir.file("table.csv"), "whole");
    ::close(held);

    // Of the six files made, the first two are gone and four remain, next to the new table.csv.
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{".table.csv.Ab12Cd", ".table.csv.tavorin-Fresh1",
                                                             ".table.csv.tavorin-Held00", "table.csv",
                                                             "table.csv.tavorin-Ab12Cd"}));
}

// The export's own temporary is locked while it is written, so that another
// export's clearing up cannot take it for one left behind.
TEST(StaleTemporary, AnExportHoldsItsTemporaryLockedWhileWriting)
{
    class Watching : public exchange::WriteCalls {
    public:
        explicit Watching(std::string folder) : folder_(std::move(folder)) {}
        ssize_t write(int fd, const void* buffer, size_t count) override
        {
            // Looks at the folder in the middle of a write, when the export's temporary is
            // expected to be its sole entry because the target does not exist yet.
            for (const auto& e : std::filesystem::directory_iterator(folder_)) {
                const int other = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
                ++seen;
                // A lock attempt through a second descriptor fails with EWOULDBLOCK exactly when
                // someone else holds the lock. LOCK_NB keeps the test from waiting for itself, and
                // an attempt that succeeds is undone by the close.
                locked += ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                ::close(other);
            }
            return WriteCalls::write(fd, buffer, count);
        }
        int rename(const char* from, const char* to) override
        {
            const int other = ::open(from, O_RDONLY | O_CLOEXEC);
            // The lock has to last until the name changes. Were it dropped earlier, another export
            // could remove a finished temporary just before it takes the target's place.
            lockedAtRename = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            ::close(other);
            return WriteCalls::rename(from, to);
        }
        int seen = 0;
        int locked = 0;
        bool lockedAtRename = false;

    private:
        std::string folder_;
    };
    support::TempDir dir;
    Watching calls(dir.path());
    exchange::replaceFile(dir.file("table.csv"), "bytes", calls);
    // One entry seen over the whole run means five bytes went out in a single write, with no
    // second file in the folder at that moment.
    EXPECT_EQ(calls.seen, 1);
    EXPECT_EQ(calls.locked, 1);
    EXPECT_TRUE(calls.lockedAtRename);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"table.csv"});
}

} // namespace
