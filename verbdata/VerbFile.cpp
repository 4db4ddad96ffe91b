#include "VerbFile.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>

#include "FieldCodec.h"

namespace verbdata {

namespace {
constexpr int RecordBytes = VerbRecord::FieldCount * FieldCodec::SlotSize;
}

VerbFile::VerbFile(SystemCalls& calls)
    : calls_(calls)
{
}

VerbFile::~VerbFile()
{
    if (fd_ >= 0)
        calls_.close(fd_);
}

void VerbFile::fail(FileError::Operation operation, int errorNumber)
{
    broken_ = true;
    throw FileError(operation, fileName_, errorNumber);
}

void VerbFile::open(const std::string& fileName, int recordLength)
{
    fileName_ = fileName;
    recordLength_ = recordLength;
    broken_ = false;
    int fd = calls_.open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(FileError::Operation::Open, errno);
    if (calls_.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        calls_.close(fd);
        fail(FileError::Operation::Lock, error);
    }
    fd_ = fd;
}

std::int64_t VerbFile::length()
{
    struct stat st {};
    if (calls_.fstat(fd_, &st) != 0)
        fail(FileError::Operation::Length, errno);
    return static_cast<std::int64_t>(st.st_size);
}

std::size_t VerbFile::readAt(std::int64_t offset, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t r = calls_.pread(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            fail(FileError::Operation::Read, errno);
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

std::size_t VerbFile::readRaw(std::int64_t first, std::int64_t count, char* buffer)
{
    return readAt((first - 1) * recordLength_, buffer, static_cast<std::size_t>(count * recordLength_));
}

void VerbFile::decodeField(const char* rawRecord, int index, VerbRecord& record)
{
    record.setField(index, FieldCodec::local().decode(rawRecord + index * FieldCodec::SlotSize));
}

void VerbFile::read(std::int64_t n, VerbRecord& record)
{
    std::vector<char> raw(static_cast<std::size_t>(recordLength_ > RecordBytes ? recordLength_ : RecordBytes), ' ');
    std::size_t got = readAt((n - 1) * recordLength_, raw.data(), static_cast<std::size_t>(recordLength_));
    // What the file does not have reads as blanks.
    std::memset(raw.data() + got, ' ', raw.size() - got);
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        decodeField(raw.data(), i, record);
}

void VerbFile::write(std::int64_t n, const VerbRecord& record)
{
    if (broken_)
        throw FileError(FileError::Operation::Write, fileName_, EIO);
    std::vector<char> raw(static_cast<std::size_t>(recordLength_ > RecordBytes ? recordLength_ : RecordBytes), ' ');
    FieldCodec& codec = FieldCodec::local();
    for (int i = 0; i < VerbRecord::FieldCount; ++i) {
        FieldCodec::Slot slot = codec.encode(record.fieldView(i));
        std::memcpy(raw.data() + i * FieldCodec::SlotSize, slot.data(), slot.size());
    }
    const std::int64_t offset = (n - 1) * recordLength_;
    const std::size_t size = static_cast<std::size_t>(recordLength_);
    // A write that stops part way would leave a torn record, so the old
    // bytes and length are kept to be put back.
    const std::int64_t oldLength = length();
    std::vector<char> old(size);
    const std::size_t oldSize = readAt(offset, old.data(), size);
    std::size_t done = 0;
    if (int error = writeAt(offset, raw.data(), size, done)) {
        if (done > 0) {
            std::size_t undone = 0;
            if (writeAt(offset, old.data(), oldSize, undone) == 0
                && (oldLength >= offset + recordLength_ || calls_.ftruncate(fd_, static_cast<off_t>(oldLength)) == 0))
                calls_.fdatasync(fd_);
        }
        fail(FileError::Operation::Write, error);
    }
    if (calls_.fdatasync(fd_) != 0)
        fail(FileError::Operation::Sync, errno);
}

int VerbFile::writeAt(std::int64_t offset, const char* buffer, std::size_t size, std::size_t& done)
{
    while (done < size) {
        ssize_t w = calls_.pwrite(fd_, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (w == 0)
            return ENOSPC;
        done += static_cast<std::size_t>(w);
    }
    return 0;
}

void VerbFile::close()
{
    if (fd_ < 0)
        return;
    int fd = fd_;
    fd_ = -1;
    if (calls_.close(fd) != 0)
        fail(FileError::Operation::Close, errno);
}

} // namespace verbdata
