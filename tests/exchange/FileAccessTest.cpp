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
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/FileBytes.h"
#include "exchange/ExchangeFileError.h"
#include "exchange/FileAccess.h"
#include "exchange/WriteCalls.h"
#include "support/CaseName.h"

namespace {

using exchange::ExchangeFileError;
using Step = exchange::ExchangeFileError::Step;

enum class Call { Mkstemp, Fchmod, Write, ShortWriteThenFail, WriteNothing, Fsync, Close, Rename, FolderFsync, Read };

// The real calls, one of which fails with `error`.
class FaultyCalls : public exchange::WriteCalls {
public:
    FaultyCalls(Call failing, int error) : failing_(failing), error_(error) {}

    int mkstemp(char* pattern) override { return fail(Call::Mkstemp) ? -1 : WriteCalls::mkstemp(pattern); }
    int fchmod(int fd, mode_t mode) override { return fail(Call::Fchmod) ? -1 : WriteCalls::fchmod(fd, mode); }
    ssize_t write(int fd, const void* buffer, size_t count) override
    {
        ++writes_;
        if (failing_ == Call::ShortWriteThenFail && writes_ == 1)
            return WriteCalls::write(fd, buffer, count / 2);
        if (failing_ == Call::WriteNothing)
            return 0;
        if (fail(Call::Write) || (failing_ == Call::ShortWriteThenFail && fail(Call::ShortWriteThenFail)))
            return -1;
        return WriteCalls::write(fd, buffer, count);
    }
    int fsync(int fd) override
    {
        ++syncs_;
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
    const std::string bytes(100000, 'x');
    try {
        exchange::replaceFile(target, bytes, calls);
        ADD_FAILURE() << "no failure reported";
    } catch (const ExchangeFileError& e) {
        EXPECT_EQ(e.step(), c.step);
        EXPECT_EQ(e.errorNumber(), c.reported);
        EXPECT_EQ(e.fileName(), target);
        EXPECT_NE(std::string(e.what()).find(std::strerror(c.reported)), std::string::npos) << e.what();
    }
    EXPECT_EQ(support::readBytes(target), "earlier contents");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"table.csv"});
}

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

TEST(ReplaceReal, MissingFolderAndDirectoryInTheWay)
{
    support::TempDir dir;
    try {
        exchange::replaceFile(dir.file("nowhere/table.csv"), "x");
        ADD_FAILURE() << "no failure reported";
    } catch (const ExchangeFileError& e) {
        EXPECT_EQ(e.step(), Step::CreateTemporary);
        EXPECT_EQ(e.errorNumber(), ENOENT);
    }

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
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"table.csv"});
}

TEST(ReplaceWrites, NewFileTakesTheUsualModeAndAReplacedOneKeepsItsMode)
{
    support::TempDir dir;
    const mode_t mask = ::umask(027);
    const std::string fresh = dir.file("fresh.csv");
    exchange::replaceFile(fresh, "new");
    const std::string kept = dir.file("kept.csv");
    support::writeBytes(kept, "old");
    ::chmod(kept.c_str(), 0604);
    exchange::replaceFile(kept, std::string("a\0b", 3));
    ::umask(mask);

    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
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
    FaultyCalls calls(Call::FolderFsync, EINVAL);
    exchange::replaceFile(dir.file("t.csv"), "done", calls);
    EXPECT_EQ(support::readBytes(dir.file("t.csv")), "done");
}

TEST(ReadWholeFile, GivesEveryByteOrSaysWhy)
{
    support::TempDir dir;
    std::string big;
    for (int i = 0; i < 300000; ++i)
        big += static_cast<char>(i * 7);
    support::writeBytes(dir.file("big"), big);
    EXPECT_TRUE(exchange::readWholeFile(dir.file("big")) == big);
    EXPECT_EQ(exchange::readWholeFile(dir.file("big")).size(), big.size());

    struct Case {
        std::string path;
        Call call;
        Step step;
        int error;
    };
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
        st->st_size = std::min<off_t>(st->st_size, 10);
        return r;
    }
};

struct RefusalCase {
    const char* name;
    std::string path;   // a name in the test's folder, or an absolute path
    off_t size = -1;    // made sparse with truncate, when not -1
    std::size_t limit = exchange::MaxImportBytes;
    bool growing = false;
    verbdata::FileError::Operation operation = verbdata::FileError::Operation::NotAFile;
    verbdata::FileError::Kind kind = verbdata::FileError::Kind::None;
    int error = 0;
};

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
    const std::string path = c.path.front() == '/' ? c.path : dir.file(c.path);
    if (c.path == "folder")
        std::filesystem::create_directory(path);
    if (c.size >= 0) {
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
        EXPECT_EQ(e.step(), c.operation == FileError::Operation::NotAFile ? Step::NotAFile : Step::TooLarge);
        EXPECT_EQ(e.fileName(), path);
    }
}

using Op = verbdata::FileError::Operation;
using Kind = verbdata::FileError::Kind;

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
    auto reading = std::async(std::launch::async, [&]() -> std::string {
        try {
            exchange::readWholeFile(path);
            return "read";
        } catch (const verbdata::FileError& e) {
            return e.kind() == verbdata::FileError::Kind::Pipe ? "refused as a pipe" : "other failure";
        }
    });
    while (reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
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
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (32 << 20);
    const rlimit limit{room, room};
    ::setrlimit(RLIMIT_AS, &limit);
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
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    support::TempDir dir;
    const std::string path = dir.file("t.csv");
    support::writeBytes(path, "");
    ASSERT_EQ(::truncate(path.c_str(), 96 << 20), 0);
    EXPECT_EXIT(std::_Exit(readWithLittleRoom(path)), testing::ExitedWithCode(0), "");
}

} // namespace
