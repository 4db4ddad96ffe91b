#include "FileAccess.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "ExchangeFileError.h"
#include "PathNames.h"
#include "verbdata/RecordArithmetic.h"
#include "verbdata/VerbRecord.h"

namespace exchange {

namespace {

// A temporary file is "." + the target's name + TemporaryMark + six letters
// or digits (mkstemp's), so that those of this program are known from those
// of others in the folder.
constexpr std::string_view TemporaryMark = ".tavorin-";
constexpr std::size_t TemporaryLetters = 6;

// An export holds an exclusive lock on its temporary file from just after
// creating it until it is renamed or removed, and the kernel drops the lock
// when the process ends however it ends. So a temporary of ours that can be
// locked belongs to no export under way, but for the moment between
// mkstemp and flock: only one also untouched for this long is taken as
// left behind. Ten minutes leaves room for clocks of a file server and its
// client that disagree.
constexpr std::time_t StaleSeconds = 10 * 60;

bool isOwnTemporaryName(std::string_view name)
{
    if (name.size() < 2 + TemporaryMark.size() + TemporaryLetters || name[0] != '.')
        return false;
    const std::string_view letters = name.substr(name.size() - TemporaryLetters);
    return name.substr(0, name.size() - TemporaryLetters).ends_with(TemporaryMark) &&
           std::all_of(letters.begin(), letters.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Removes the temporaries a killed export left in `folder`, at best: what
// cannot be looked at stays.
void removeStaleTemporaries(const std::string& folder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return;
    const int at = ::dirfd(dir.get());
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!isOwnTemporaryName(entry->d_name))
            continue;
        const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {}, named {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_mtime + StaleSeconds < now &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev &&
            named.st_ino == st.st_ino)
            ::unlinkat(at, entry->d_name, 0);
        ::close(fd);
    }
}

// Where an export to `given` goes: its links followed to the file they
// lead to, even one not there yet, in its folder named without links.
struct Target {
    std::string path;
    std::string folder;
    std::string base;
    bool exists = false;
    struct stat st {};
};

Target resolve(const std::string& given)
{
    std::string path = given;
    struct stat st {};
    bool exists = false;
    for (int links = 0;; ++links) {
        if (::lstat(path.c_str(), &st) != 0)
            break; // not there (or not to be seen): the writing says why
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            break;
        }
        if (links == 40)
            throw ExchangeFileError(ExchangeFileError::Step::Open, given, ELOOP);
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            throw ExchangeFileError(ExchangeFileError::Step::Open, given, errno);
        link.resize(static_cast<std::size_t>(n));
        path = link.starts_with('/') ? link : joined(folderOf(path), link);
    }
    Target target;
    target.base = baseOf(path);
    target.folder = realPath(folderOf(path));
    // A folder that is not there: the temporary file's creation says so.
    target.path = target.folder.empty() ? path : joined(target.folder, target.base);
    if (target.folder.empty())
        target.folder = folderOf(path);
    target.exists = exists;
    target.st = st;
    return target;
}

void refuse(const std::string& given, const Target& target, const OwnFiles& keep)
{
    if (target.exists) {
        const verbdata::FileError::Kind kind = verbdata::FileError::kindOfMode(target.st.st_mode);
        if (kind == verbdata::FileError::Kind::Pipe || kind == verbdata::FileError::Kind::Device ||
            kind == verbdata::FileError::Kind::Socket)
            throw RefusedTarget(given, kind);
    }
    if (const auto role = keep.roleOf(target.folder, target.base, target.exists ? &target.st : nullptr))
        throw RefusedTarget(given, *role);
}

// A full table as CsvWriter writes it, at worst: each cell three bytes for
// each of its units, an apostrophe and two quotes, and its separator.
constexpr std::size_t LargestTableCsv = 3 + std::size_t{verbdata::MaxRecords + 1}
    * (verbdata::VerbRecord::FieldCount * (3 * verbdata::VerbRecord::FieldWidth + 4) + 2);
static_assert(LargestTableCsv <= MaxImportBytes);

mode_t newFileMode()
{
    // umask can only be read by setting it; it is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void checkTarget(const std::string& target, const OwnFiles& keep) { refuse(target, resolve(target), keep); }

void replaceFile(const std::string& target, std::string_view bytes, WriteCalls& calls)
{
    replaceFile(target, bytes, OwnFiles(), calls);
}

void replaceFile(const std::string& given, std::string_view bytes, const OwnFiles& keep, WriteCalls& calls)
{
    FileReplacement file(given, keep, calls);
    file.write(bytes);
    file.commit();
}

FileReplacement::FileReplacement(const std::string& given, const OwnFiles& keep, WriteCalls& calls)
    : calls_(calls)
    , given_(given)
{
    using Step = ExchangeFileError::Step;
    const Target resolved = resolve(given);
    refuse(given, resolved, keep);
    target_ = resolved.path;
    folder_ = resolved.folder;
    removeStaleTemporaries(folder_);
    temporary_ = joined(folder_, "." + resolved.base + std::string(TemporaryMark) + std::string(TemporaryLetters, 'X'));

    fd_ = calls_.mkstemp(temporary_.data());
    if (fd_ < 0)
        throw ExchangeFileError(Step::CreateTemporary, given, errno);
    open_ = true;
    // The lock lives on the open file, which a second descriptor keeps
    // open (and locked) past the first one's close, until the rename.
    // Where locks are not to be had the file merely stays unlocked.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    locked_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);

    struct stat st {};
    const mode_t mode =
        calls_.stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : newFileMode();
    if (calls_.fchmod(fd_, mode) != 0)
        fail(Step::SetMode, errno);
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard()
{
    if (open_) {
        if (fd_ >= 0)
            calls_.close(fd_);
        fd_ = -1;
        calls_.unlink(temporary_.c_str());
        open_ = false;
    }
    if (locked_ >= 0)
        ::close(locked_);
    locked_ = -1;
}

void FileReplacement::fail(ExchangeFileError::Step step, int error)
{
    discard();
    throw ExchangeFileError(step, given_, error);
}

void FileReplacement::write(std::string_view bytes)
{
    using Step = ExchangeFileError::Step;
    if (!open_)
        throw ExchangeFileError(Step::Write, given_, EBADF);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls_.write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(Step::Write, errno);
        }
        if (n == 0)
            fail(Step::Write, ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    written_ += bytes.size();
    // Past a few megabytes the disk starts on what is written while the
    // rest is made, so that the flush at the end has little left to wait
    // for; below, the flush alone costs less. At best: fsync still judges
    // whether it is all on the disk.
    constexpr std::size_t WritebackFrom = std::size_t{4} << 20;
    if (written_ >= WritebackFrom) {
        ::sync_file_range(fd_, static_cast<off_t>(queued_), static_cast<off_t>(written_ - queued_), SYNC_FILE_RANGE_WRITE);
        queued_ = written_;
    }
}

void FileReplacement::commit()
{
    using Step = ExchangeFileError::Step;
    if (!open_)
        throw ExchangeFileError(Step::Write, given_, EBADF);
    if (calls_.fsync(fd_) != 0)
        fail(Step::Sync, errno);
    const int closed = calls_.close(fd_);
    const int closeError = errno;
    fd_ = -1;
    if (closed != 0)
        fail(Step::Close, closeError);
    if (calls_.rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(Step::Rename, errno);
    open_ = false;
    discard();

    const int dir = calls_.open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        calls_.fsync(dir);
        calls_.close(dir);
    }
}

std::string readWholeFile(const std::string& path, WriteCalls& calls, std::size_t limit)
{
    using Step = ExchangeFileError::Step;
    // O_NONBLOCK: opening a FIFO would wait for a writer.
    const int fd = calls.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0)
        throw ExchangeFileError(Step::Open, path, errno);
    auto fail = [&](auto&&... error) {
        calls.close(fd);
        throw ExchangeFileError(error...);
    };
    struct stat st {};
    if (calls.fstat(fd, &st) != 0)
        fail(Step::Open, path, errno);
    if (!S_ISREG(st.st_mode))
        fail(Step::NotAFile, path, verbdata::FileError::kindOfMode(st.st_mode));
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > limit)
        fail(Step::TooLarge, path, EFBIG);
    std::string bytes;
    try {
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        std::vector<char> buffer(1 << 16);
        for (;;) {
            // One byte past the limit is enough to tell.
            const std::size_t want = std::min(buffer.size(), limit + 1 - bytes.size());
            const ssize_t n = calls.read(fd, buffer.data(), want);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(Step::Read, path, errno);
            }
            if (n == 0)
                break;
            bytes.append(buffer.data(), static_cast<std::size_t>(n));
            if (bytes.size() > limit)
                fail(Step::TooLarge, path, EFBIG);
        }
    } catch (const std::bad_alloc&) {
        fail(Step::Read, path, ENOMEM);
    }
    calls.close(fd);
    return bytes;
}

} // namespace exchange
