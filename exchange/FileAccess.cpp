#include "FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <vector>

#include <fcntl.h>

#include "ExchangeFileError.h"
#include "verbdata/RecordArithmetic.h"
#include "verbdata/VerbRecord.h"

namespace exchange {

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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

void replaceFile(const std::string& target, std::string_view bytes, WriteCalls& calls)
{
    using Step = ExchangeFileError::Step;
    std::string folder = folderOf(target);
    std::string temporary = (folder == "/" ? std::string() : folder) + "/." + baseOf(target) + ".XXXXXX";

    int fd = calls.mkstemp(temporary.data());
    if (fd < 0)
        throw ExchangeFileError(Step::CreateTemporary, target, errno);

    auto fail = [&](Step step, int error) {
        if (fd >= 0)
            calls.close(fd);
        calls.unlink(temporary.c_str());
        throw ExchangeFileError(step, target, error);
    };

    struct stat st {};
    const mode_t mode = calls.stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : newFileMode();
    if (calls.fchmod(fd, mode) != 0)
        fail(Step::SetMode, errno);

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = calls.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(Step::Write, errno);
        }
        if (n == 0)
            fail(Step::Write, ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (calls.fsync(fd) != 0)
        fail(Step::Sync, errno);
    const int closed = calls.close(fd);
    const int closeError = errno;
    fd = -1;
    if (closed != 0)
        fail(Step::Close, closeError);
    if (calls.rename(temporary.c_str(), target.c_str()) != 0)
        fail(Step::Rename, errno);

    const int dir = calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        calls.fsync(dir);
        calls.close(dir);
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
