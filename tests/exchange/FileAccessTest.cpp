// Writing an export whole or not at all, and reading an import file: every
// failing step leaves the earlier file as it was, no temporary file behind,
// and says which step failed and why.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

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
    std::filesystem::create_directory(dir.file("folder"));
    for (const Case& c : {Case{dir.file("missing"), Call::Mkstemp, Step::Open, ENOENT},
                          Case{dir.file("folder"), Call::Mkstemp, Step::Read, EISDIR},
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

} // namespace
