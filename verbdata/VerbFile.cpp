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

// The journal of one store:
//   magic "TVRNJNL1", offset (8 bytes), old file length (8), old bytes'
//   count (4), record length (4), checksum of the new record (8),
//   the old bytes, checksum of everything before it (8).
// Numbers little-endian. The new record's checksum tells a store that
// landed whole, whose journal a crash kept, from one that did not.
constexpr char Magic[8] = {'T', 'V', 'R', 'N', 'J', 'N', 'L', '1'};
constexpr std::size_t HeaderBytes = 8 + 8 + 8 + 4 + 4 + 8;
constexpr std::size_t SumBytes = 8;
// Far beyond any record; keeps a damaged journal from being read whole.
constexpr std::size_t LargestRecord = 1 << 20;

std::uint64_t checksum(const char* data, std::size_t size)
{
    // FNV-1a: enough to tell a journal written whole from a cut or stale one.
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

void put(std::vector<char>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t get(const char* in, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return value;
}

struct JournalEntry {
    std::int64_t offset = 0;
    std::int64_t oldLength = 0;
    std::size_t recordSize = 0;
    std::uint64_t newSum = 0;
    const char* old = nullptr;
    std::size_t oldSize = 0;
};

// The entry, if `bytes` are one whole journal.
bool parse(const std::string& bytes, JournalEntry& entry)
{
    if (bytes.size() < HeaderBytes + SumBytes || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0)
        return false;
    const char* p = bytes.data();
    entry.offset = static_cast<std::int64_t>(get(p + 8, 8));
    entry.oldLength = static_cast<std::int64_t>(get(p + 16, 8));
    entry.oldSize = static_cast<std::size_t>(get(p + 24, 4));
    entry.recordSize = static_cast<std::size_t>(get(p + 28, 4));
    entry.newSum = get(p + 32, 8);
    entry.old = p + HeaderBytes;
    const std::size_t body = bytes.size() - SumBytes;
    return entry.offset >= 0 && entry.oldLength >= 0 && entry.recordSize <= LargestRecord
        && entry.oldSize <= entry.recordSize && HeaderBytes + entry.oldSize == body
        && get(p + body, 8) == checksum(p, body);
}

std::string folderOf(const std::string& fileName)
{
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

} // namespace

VerbFile::VerbFile(SystemCalls& calls)
    : calls_(calls)
{
}

VerbFile::~VerbFile()
{
    // Ending without close() (after a failure) removes an empty journal as
    // close() does; one that holds a failed store's old bytes stays, for
    // the next open to put them back.
    if (journalFd_ >= 0 && !journalHolds_)
        calls_.unlink(journalName_.c_str());
    closeAll();
}

void VerbFile::closeAll()
{
    if (journalFd_ >= 0)
        calls_.close(journalFd_);
    if (fd_ >= 0)
        calls_.close(fd_);
    journalFd_ = -1;
    fd_ = -1;
}

void VerbFile::fail(FileError::Operation operation, int errorNumber)
{
    broken_ = true;
    throw FileError(operation, fileName_, errorNumber);
}

void VerbFile::open(const std::string& fileName, int recordLength)
{
    fileName_ = fileName;
    journalName_ = fileName + "-journal";
    recordLength_ = recordLength;
    broken_ = false;
    journalHolds_ = false;
    int fd = calls_.open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(FileError::Operation::Open, errno);
    if (calls_.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        calls_.close(fd);
        fail(FileError::Operation::Lock, error);
    }
    fd_ = fd;
    // Only the holder of the lock may look at the journal.
    try {
        openJournal();
    } catch (const FileError&) {
        closeAll();
        throw;
    }
}

// Opens the journal for this session, creating it, and puts back a store
// that it shows unfinished. A journal that cannot be had now would fail
// the first store, after the user has typed: it fails the start instead.
void VerbFile::openJournal()
{
    constexpr auto Open = FileError::Operation::Open;
    int jfd = calls_.open(journalName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (jfd < 0)
        fail(Open, errno);
    journalFd_ = jfd;
    struct stat st {};
    if (calls_.fstat(jfd, &st) != 0)
        fail(FileError::Operation::Length, errno);
    if (st.st_size > 0) {
        // One whole entry at most; anything larger is damaged, and so void.
        std::string bytes;
        if (static_cast<std::size_t>(st.st_size) <= HeaderBytes + LargestRecord + SumBytes) {
            bytes.resize(static_cast<std::size_t>(st.st_size));
            std::size_t got = 0;
            if (int error = readFrom(jfd, 0, bytes.data(), bytes.size(), got))
                fail(Open, error);
            bytes.resize(got);
        }
        rollBack(bytes);
        if (calls_.ftruncate(jfd, 0) != 0)
            fail(Open, errno);
    }
    // The journal's entry in the folder must outlast a power cut too.
    syncFolder();
}

// A whole entry whose record did not land is undone; a cut entry was being
// written when the crash came, before the record was touched.
void VerbFile::rollBack(const std::string& journal)
{
    constexpr auto Open = FileError::Operation::Open;
    JournalEntry entry;
    if (!parse(journal, entry))
        return;
    std::vector<char> now(entry.recordSize);
    std::size_t got = 0;
    if (int error = readFrom(fd_, entry.offset, now.data(), now.size(), got))
        fail(Open, error);
    if (got == entry.recordSize && checksum(now.data(), got) == entry.newSum)
        return;
    std::size_t done = 0;
    if (int error = writeTo(fd_, entry.offset, entry.old, entry.oldSize, done))
        fail(Open, error);
    if (calls_.ftruncate(fd_, static_cast<off_t>(entry.oldLength)) != 0)
        fail(Open, errno);
    if (calls_.fdatasync(fd_) != 0)
        fail(Open, errno);
}

void VerbFile::syncFolder()
{
    const std::string folder = folderOf(fileName_);
    int dfd = calls_.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dfd < 0)
        fail(FileError::Operation::Open, errno);
    const int synced = calls_.fsync(dfd);
    const int error = errno;
    // Nothing was written through it, so its close has nothing to report.
    calls_.close(dfd);
    if (synced != 0)
        fail(FileError::Operation::Open, error);
}

std::int64_t VerbFile::length()
{
    struct stat st {};
    if (calls_.fstat(fd_, &st) != 0)
        fail(FileError::Operation::Length, errno);
    return static_cast<std::int64_t>(st.st_size);
}

int VerbFile::readFrom(int fd, std::int64_t offset, char* buffer, std::size_t size, std::size_t& done)
{
    while (done < size) {
        ssize_t r = calls_.pread(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return 0;
}

std::size_t VerbFile::readAt(std::int64_t offset, char* buffer, std::size_t size)
{
    std::size_t done = 0;
    if (int error = readFrom(fd_, offset, buffer, size, done))
        fail(FileError::Operation::Read, error);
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
    constexpr auto Write = FileError::Operation::Write;
    constexpr auto Sync = FileError::Operation::Sync;
    if (broken_)
        throw FileError(Write, fileName_, EIO);
    std::vector<char> raw(static_cast<std::size_t>(recordLength_ > RecordBytes ? recordLength_ : RecordBytes), ' ');
    FieldCodec& codec = FieldCodec::local();
    for (int i = 0; i < VerbRecord::FieldCount; ++i) {
        FieldCodec::Slot slot = codec.encode(record.fieldView(i));
        std::memcpy(raw.data() + i * FieldCodec::SlotSize, slot.data(), slot.size());
    }
    const std::int64_t offset = (n - 1) * recordLength_;
    const std::size_t size = static_cast<std::size_t>(recordLength_);

    const std::int64_t oldLength = length();
    std::vector<char> journal(Magic, Magic + sizeof Magic);
    put(journal, static_cast<std::uint64_t>(offset), 8);
    put(journal, static_cast<std::uint64_t>(oldLength), 8);
    const std::size_t oldAt = journal.size();
    put(journal, 0, 4); // the old bytes' count, once known
    put(journal, size, 4);
    put(journal, checksum(raw.data(), size), 8);
    journal.resize(HeaderBytes + size);
    const std::size_t oldSize = readAt(offset, journal.data() + HeaderBytes, size);
    journal.resize(HeaderBytes + oldSize);
    for (int i = 0; i < 4; ++i)
        journal[oldAt + i] = static_cast<char>((oldSize >> (8 * i)) & 0xFF);
    put(journal, checksum(journal.data(), journal.size()), 8);

    // The journal on the disk before the record is touched; the journal is
    // empty between stores, so nothing of an earlier entry is left behind.
    std::size_t done = 0;
    journalHolds_ = true;
    if (int error = writeTo(journalFd_, 0, journal.data(), journal.size(), done))
        fail(Write, error);
    if (calls_.fdatasync(journalFd_) != 0)
        fail(Sync, errno);

    // From here a failure puts the old record back, so that a store told
    // as failed changed nothing; should that fail too, the journal is kept
    // for the next open.
    const char* old = journal.data() + HeaderBytes;
    done = 0;
    if (int error = writeTo(fd_, offset, raw.data(), size, done)) {
        if (done > 0)
            putBack(offset, old, oldSize, oldLength, size);
        fail(Write, error);
    }
    if (calls_.fdatasync(fd_) != 0) {
        const int error = errno;
        putBack(offset, old, oldSize, oldLength, size);
        fail(Sync, error);
    }
    if (calls_.ftruncate(journalFd_, 0) != 0) {
        const int error = errno;
        putBack(offset, old, oldSize, oldLength, size);
        fail(Write, error);
    }
    journalHolds_ = false;
}

void VerbFile::putBack(std::int64_t offset, const char* old, std::size_t oldSize, std::int64_t oldLength,
                       std::size_t size)
{
    std::size_t undone = 0;
    if (writeTo(fd_, offset, old, oldSize, undone) == 0
        && (oldLength >= offset + static_cast<std::int64_t>(size)
            || calls_.ftruncate(fd_, static_cast<off_t>(oldLength)) == 0))
        calls_.fdatasync(fd_);
}

int VerbFile::writeTo(int fd, std::int64_t offset, const char* buffer, std::size_t size, std::size_t& done)
{
    while (done < size) {
        ssize_t w = calls_.pwrite(fd, buffer + done, size - done, static_cast<off_t>(offset + done));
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
    // The journal goes first, while the lock still keeps others out; after
    // a failed store it may hold the old record, so it stays.
    int error = 0;
    if (journalFd_ >= 0 && !journalHolds_ && calls_.unlink(journalName_.c_str()) != 0)
        error = errno;
    const int jfd = journalFd_;
    const int fd = fd_;
    journalFd_ = -1;
    fd_ = -1;
    if (jfd >= 0 && calls_.close(jfd) != 0 && error == 0)
        error = errno;
    if (calls_.close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        fail(FileError::Operation::Close, error);
}

} // namespace verbdata
