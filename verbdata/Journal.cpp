#include "Journal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>

#include "Paths.h"
#include "RecordArithmetic.h"

namespace verbdata {

namespace {

constexpr char Magic[8] = {'T', 'V', 'R', 'N', 'J', 'N', 'L', '2'};
constexpr char FirstMagic[8] = {'T', 'V', 'R', 'N', 'J', 'N', 'L', '1'};
constexpr char AppendMagic[8] = {'T', 'V', 'R', 'N', 'J', 'N', 'L', '3'};
// A merge's batch: the append's layout, from a record the file holds.
constexpr char BatchMagic[8] = {'T', 'V', 'R', 'N', 'J', 'N', 'L', '4'};
constexpr std::size_t MagicBytes = sizeof Magic;
constexpr std::size_t HeaderBytes = 8 + 8 + 8 + 8 + 8 + 4 + 4;
// An append's: the record count after the old bytes' count.
constexpr std::size_t AppendHeaderBytes = HeaderBytes + 4;
// First layout: magic, offset (8), old length (8), old bytes' count (4),
// record length (4), checksum of the new record (8).
constexpr std::size_t FirstHeaderBytes = 8 + 8 + 8 + 4 + 4 + 8;
constexpr std::size_t SumBytes = 8;
// Far beyond any record; keeps a damaged journal from being read whole.
constexpr std::int64_t LargestRecord = 1 << 20;

// FNV-1a: enough to tell a journal written whole from a cut or stale one.
constexpr std::uint64_t ChecksumStart = 14695981039346656037ull;

std::uint64_t checksum(const char* data, std::size_t size, std::uint64_t h = ChecksumStart)
{
    for (std::size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

void put(std::string& out, std::uint64_t value, int bytes)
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

bool beginsMagic(std::string_view bytes, const char (&magic)[8])
{
    const std::size_t n = std::min(bytes.size(), MagicBytes);
    return std::memcmp(bytes.data(), magic, n) == 0;
}

// What the old bytes' count must be for a store at `offset` on a file of `oldLength`.
std::int64_t oldCount(std::int64_t offset, std::int64_t oldLength, std::int64_t recordLength)
{
    return std::clamp<std::int64_t>(oldLength - offset, 0, recordLength);
}

// Bounds no store of this program can pass: a record past 32,767, a file
// the program would not have opened, a record not on a record boundary;
// an append that does not start just after the last record.
bool withinBounds(const JournalEntry& e, std::int64_t recordLength, std::size_t oldSize)
{
    const std::int64_t span = recordLength * e.records;
    return e.offset >= 0 && e.offset % recordLength == 0 && e.records >= 1
        && e.offset / recordLength + e.records <= MaxRecords
        && e.oldLength >= 0 && recordCount(e.oldLength, recordLength) <= MaxRecords
        && (e.batch ? e.offset / recordLength <= recordCount(e.oldLength, recordLength)
                    : e.records == 1 || e.offset / recordLength == recordCount(e.oldLength, recordLength))
        && static_cast<std::int64_t>(oldSize) == oldCount(e.offset, e.oldLength, span);
}

Journal::Content parseFirstLayout(std::string_view bytes, std::int64_t recordLength, JournalEntry& entry)
{
    using Content = Journal::Content;
    if (bytes.size() < FirstHeaderBytes)
        return Content::Unfinished;
    const char* p = bytes.data();
    const std::int64_t size = static_cast<std::int64_t>(get(p + 28, 4));
    const std::size_t oldSize = static_cast<std::size_t>(get(p + 24, 4));
    if (size != recordLength || oldSize > static_cast<std::size_t>(size))
        return Content::Invalid;
    const std::size_t whole = FirstHeaderBytes + oldSize + SumBytes;
    if (bytes.size() < whole)
        return Content::Unfinished;
    if (bytes.size() > whole || get(p + whole - SumBytes, 8) != checksum(p, whole - SumBytes))
        return Content::Invalid;
    JournalEntry e;
    e.firstLayout = true;
    e.offset = static_cast<std::int64_t>(get(p + 8, 8));
    e.oldLength = static_cast<std::int64_t>(get(p + 16, 8));
    e.recordLength = size;
    e.newSum = get(p + 32, 8);
    e.oldBytes.assign(p + FirstHeaderBytes, oldSize);
    if (!withinBounds(e, recordLength, oldSize))
        return Content::Invalid;
    entry = std::move(e);
    return Content::Whole;
}

// Whether [from, to) of the file reads as zero bytes, as a gap a write
// past the end opens does.
bool isZero(const Journal::DataFile& file, std::int64_t from, std::int64_t to)
{
    constexpr std::size_t Chunk = 64 * 1024;
    while (from < to) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::int64_t>(to - from, Chunk));
        const std::string bytes = file.read(from, size);
        if (bytes.size() != size || bytes.find_first_not_of('\0') != std::string::npos)
            return false;
        from += static_cast<std::int64_t>(size);
    }
    return true;
}

} // namespace

FileIdentity FileIdentity::of(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

namespace {

// An entry's bytes before its new bytes: the header and the old bytes.
std::string head(const JournalEntry& e, std::size_t room)
{
    const bool append = e.records != 1 || e.batch;
    std::string out(e.batch ? BatchMagic : append ? AppendMagic : Magic, MagicBytes);
    out.reserve(AppendHeaderBytes + e.oldBytes.size() + room);
    put(out, e.file.device, 8);
    put(out, e.file.inode, 8);
    put(out, static_cast<std::uint64_t>(e.offset), 8);
    put(out, static_cast<std::uint64_t>(e.oldLength), 8);
    put(out, static_cast<std::uint64_t>(e.recordLength), 4);
    put(out, e.oldBytes.size(), 4);
    if (append)
        put(out, static_cast<std::uint64_t>(e.records), 4);
    out += e.oldBytes;
    return out;
}

} // namespace

std::string Journal::encode(const JournalEntry& e)
{
    std::string out = head(e, e.newBytes.size() + SumBytes);
    out += e.newBytes;
    put(out, checksum(out.data(), out.size()), 8);
    return out;
}

Journal::Sum::Sum(const JournalEntry& entry)
{
    const std::string bytes = head(entry, 0);
    hash_ = checksum(bytes.data(), bytes.size());
}

void Journal::Sum::add(const char* bytes, std::size_t size) { hash_ = checksum(bytes, size, hash_); }

std::size_t Journal::largestSize(std::int64_t recordLength)
{
    // An append's old bytes are at most half a record: the rest of a last
    // record cut short. A batch's are at most as many as it writes.
    return AppendHeaderBytes + 2 * static_cast<std::size_t>(MaxRecords) * static_cast<std::size_t>(recordLength)
        + SumBytes;
}

std::int64_t Journal::span(const JournalEntry& e)
{
    return e.recordLength * e.records;
}

Journal::Content Journal::parse(std::string_view bytes, std::int64_t recordLength, JournalEntry& entry)
{
    if (bytes.empty())
        return Content::Empty;
    if (recordLength <= 0 || recordLength > LargestRecord)
        return Content::Invalid;
    if (bytes.size() < MagicBytes)
        return beginsMagic(bytes, Magic) || beginsMagic(bytes, FirstMagic) || beginsMagic(bytes, AppendMagic)
                || beginsMagic(bytes, BatchMagic)
            ? Content::Unfinished
            : Content::Invalid;
    if (beginsMagic(bytes, FirstMagic))
        return parseFirstLayout(bytes, recordLength, entry);
    const bool batch = beginsMagic(bytes, BatchMagic);
    const bool append = batch || beginsMagic(bytes, AppendMagic);
    if (!append && !beginsMagic(bytes, Magic))
        return Content::Invalid;
    const std::size_t header = append ? AppendHeaderBytes : HeaderBytes;
    if (bytes.size() < header)
        return Content::Unfinished;
    const char* p = bytes.data();
    const std::int64_t size = static_cast<std::int64_t>(get(p + 40, 4));
    const std::size_t oldSize = static_cast<std::size_t>(get(p + 44, 4));
    // One record is a store's layout; an append has two or more, a batch one or more.
    const std::int64_t records = append ? static_cast<std::int64_t>(get(p + 48, 4)) : 1;
    if (size != recordLength || (append && (records < (batch ? 1 : 2) || records > MaxRecords))
        || oldSize > static_cast<std::size_t>(batch ? size * records : size))
        return Content::Invalid;
    const std::size_t newSize = static_cast<std::size_t>(size * records);
    const std::size_t whole = header + oldSize + newSize + SumBytes;
    if (bytes.size() < whole)
        return Content::Unfinished;
    if (bytes.size() > whole || get(p + whole - SumBytes, 8) != checksum(p, whole - SumBytes))
        return Content::Invalid;
    JournalEntry e;
    e.file = {get(p + 8, 8), get(p + 16, 8)};
    e.offset = static_cast<std::int64_t>(get(p + 24, 8));
    e.oldLength = static_cast<std::int64_t>(get(p + 32, 8));
    e.recordLength = size;
    e.records = records;
    e.batch = batch;
    e.oldBytes.assign(p + header, oldSize);
    e.newBytes.assign(p + header + oldSize, newSize);
    if (!withinBounds(e, recordLength, oldSize))
        return Content::Invalid;
    entry = std::move(e);
    return Content::Whole;
}

Journal::Finding Journal::examine(const JournalEntry& e, const DataFile& file)
{
    // The device number is the kernel's for this mount: a removable disk
    // can come back under another. Where inodes are stable the inode must
    // be the store's; the bytes below prove the rest.
    if (!e.firstLayout && file.stableInodes && e.file.inode != file.file.inode)
        return Finding::NotItsStore;
    const std::int64_t newLength = std::max(e.oldLength, e.offset + span(e));
    if (file.length < e.oldLength || file.length > newLength)
        return Finding::NotItsStore;
    const std::size_t present = static_cast<std::size_t>(oldCount(e.offset, file.length, span(e)));
    const std::string now = file.read(e.offset, present);
    if (now.size() != present)
        return Finding::NotItsStore;
    bool allOld = true;
    bool allNew = !e.firstLayout;
    bool eachOldOrNew = !e.firstLayout;
    for (std::size_t i = 0; i < present; ++i) {
        // Where the file had no byte, a byte not yet written reads as zero.
        const char old = i < e.oldBytes.size() ? e.oldBytes[i] : '\0';
        const bool isOld = now[i] == old;
        const bool isNew = !e.firstLayout && now[i] == e.newBytes[i];
        allOld = allOld && isOld;
        allNew = allNew && isNew;
        eachOldOrNew = eachOldOrNew && (isOld || isNew);
    }
    if (e.firstLayout)
        allNew = present == static_cast<std::size_t>(e.recordLength) && checksum(now.data(), present) == e.newSum;
    if (e.oldLength < e.offset && file.length > e.oldLength
        && !isZero(file, e.oldLength, std::min(e.offset, file.length)))
        return Finding::NotItsStore;
    if (allNew && file.length == newLength)
        return Finding::Landed;
    if (allOld && file.length == e.oldLength)
        return Finding::Untouched;
    // Without the new bytes a record torn by that store cannot be told from
    // another file's: such an entry is never applied.
    return eachOldOrNew ? Finding::Torn : Finding::NotItsStore;
}

Journal::Journal(SystemCalls& calls)
    : calls_(calls)
{
}

Journal::~Journal() { close(); }

void Journal::fail(FileError::Operation operation, int errorNumber) const
{
    throw FileError(operation, name_, errorNumber);
}

void Journal::open(int folder, const std::string& entry, const std::string& name, const FileIdentity& dataFile)
{
    folder_ = folder;
    entry_ = entry;
    name_ = name;
    openEntry(dataFile, Access::Existing);
}

bool Journal::openToRead(int folder, const std::string& entry, const std::string& name, const FileIdentity& dataFile)
{
    folder_ = folder;
    entry_ = entry;
    name_ = name;
    openEntry(dataFile, Access::Read);
    return fd_ >= 0;
}

void Journal::openEntry(const FileIdentity& dataFile, Access access)
{
    // No wait on a pipe or a device before it can be refused.
    const int flags = (access == Access::Read ? O_RDONLY : O_RDWR | O_CREAT) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK
        | (access == Access::Fresh ? O_EXCL : 0);
    const int fd = calls_.openAt(folder_, entry_.c_str(), flags, 0666);
    if (fd < 0) {
        if (errno == ELOOP)
            throw FileError(FileError::Operation::NotAFile, name_, FileError::Kind::SymbolicLink);
        if (access == Access::Read && errno == ENOENT)
            return;
        fail(FileError::Operation::Open, errno);
    }
    fd_ = fd;
    struct stat st {};
    if (calls_.fstat(fd, &st) != 0)
        fail(FileError::Operation::Length, errno);
    const FileError::Kind kind = FileError::kindOfMode(st.st_mode);
    identity_ = FileIdentity::of(st);
    if (kind != FileError::Kind::None)
        throw FileError(FileError::Operation::NotAFile, name_, kind);
    if (identity_ == dataFile)
        throw FileError(FileError::Operation::NotAFile, name_, FileError::Kind::SameAsDataFile);
    // Another name for it would be written through, or truncated, by us.
    if (st.st_nlink != 1)
        throw FileError(FileError::Operation::NotAFile, name_, FileError::Kind::HardLink);
    if (calls_.setStatusFlags(fd, 0) != 0)
        fail(FileError::Operation::Open, errno);
    size_ = static_cast<std::int64_t>(st.st_size);
    if (access == Access::Read)
        return;
    // A copy whose table was replaced under it still has this journal:
    // the table's lock, on another file now, does not keep us apart.
    if (calls_.flock(fd, LOCK_EX | LOCK_NB) != 0)
        fail(FileError::Operation::Lock, errno);
}

void Journal::checkName()
{
    struct stat st {};
    if (calls_.statAt(folder_, entry_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            fail(FileError::Operation::Replaced, 0);
        fail(FileError::Operation::Write, errno);
    }
    if (FileIdentity::of(st) != identity_)
        fail(FileError::Operation::Replaced, 0);
}

Journal::Content Journal::read(std::int64_t recordLength, JournalEntry& entry, FileError::Operation failure)
{
    if (size_ == 0)
        return Content::Empty;
    // One whole entry at most; anything larger is not one, and unread.
    if (static_cast<std::uint64_t>(size_) > largestSize(recordLength))
        return Content::Invalid;
    std::string bytes(static_cast<std::size_t>(size_), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t r = calls_.pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            fail(failure, errno);
        }
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    bytes.resize(done);
    return parse(bytes, recordLength, entry);
}

void Journal::hold(const JournalEntry& entry)
{
    Sum sum(entry);
    sum.add(entry.newBytes.data(), entry.newBytes.size());
    // In the order of the entry, without gathering a batch's new bytes
    // (up to 35 MB) into one more copy.
    begin(entry);
    write(entry.newBytes.data(), entry.newBytes.size());
    finish(sum);
}

void Journal::begin(const JournalEntry& entry)
{
    // An entry in a journal its name no longer leads to would never be
    // found by the next start.
    checkName();
    writtenTo_ = 0;
    const std::string first = head(entry, 0);
    writeAt(first.data(), first.size());
}

void Journal::write(const char* bytes, std::size_t size) { writeAt(bytes, size); }

void Journal::finish(const Sum& sum)
{
    std::string last;
    put(last, sum.value(), 8);
    writeAt(last.data(), last.size());
    size_ = static_cast<std::int64_t>(writtenTo_);
    if (calls_.fdatasync(fd_) != 0)
        fail(FileError::Operation::Sync, errno);
}

void Journal::writeAt(const char* bytes, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t w = calls_.pwrite(fd_, bytes + done, size - done, static_cast<off_t>(writtenTo_ + done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            fail(FileError::Operation::Write, errno);
        }
        if (w == 0)
            fail(FileError::Operation::Write, ENOSPC);
        done += static_cast<std::size_t>(w);
    }
    writtenTo_ += size;
}

void Journal::empty(FileError::Operation failure)
{
    if (calls_.ftruncate(fd_, 0) != 0)
        fail(failure, errno);
    size_ = 0;
}

bool Journal::tryEmpty()
{
    if (calls_.ftruncate(fd_, 0) != 0)
        return false;
    size_ = 0;
    return true;
}

int Journal::moveTo(const std::string& to)
{
    // Only the holder of the table's lock makes such names, so none comes
    // between the look and a plain rename where that is all there is.
    return moveUnlessThere(calls_, folder_, entry_.c_str(), to.c_str());
}

std::string Journal::setAside(const FileIdentity& dataFile)
{
    const std::string suffix = SetAsideMark + timeStampNow();
    std::string aside = suffix;
    for (int k = 2;; ++k) {
        const int error = moveTo(entry_ + aside);
        if (error == 0)
            break;
        if (error != EEXIST || k > 999)
            fail(FileError::Operation::Open, error);
        aside = suffix + "-" + std::to_string(k);
    }
    // Only read through, so its close has nothing to report.
    calls_.close(fd_);
    fd_ = -1;
    openEntry(dataFile, Access::Fresh);
    return name_ + aside;
}

int Journal::removeIfOwn()
{
    if (fd_ < 0)
        return 0;
    struct stat st {};
    if (calls_.statAt(folder_, entry_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (FileIdentity::of(st) != identity_)
        return 0;
    return calls_.unlinkAt(folder_, entry_.c_str()) == 0 ? 0 : errno;
}

int Journal::close()
{
    if (fd_ < 0)
        return 0;
    const int fd = fd_;
    fd_ = -1;
    return calls_.close(fd) == 0 ? 0 : errno;
}

} // namespace verbdata
