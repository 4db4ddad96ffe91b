#include "VerbFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "FieldCodec.h"
#include "Paths.h"
#include "RecordArithmetic.h"

namespace verbdata {

namespace {

constexpr int RecordBytes = VerbRecord::FieldCount * FieldCodec::SlotSize;

// File systems that number inodes afresh at each mount.
bool inodesAreStable(const struct statfs& fs)
{
    constexpr long Msdos = 0x4d44, Exfat = 0x2011bab0, Fuse = 0x65735546;
    const long type = static_cast<long>(fs.f_type);
    return type != Msdos && type != Exfat && type != Fuse;
}

// Room for a batch's bytes (up to 35 MB), in large pages where the system
// gives them on request: the thousands of faults of small pages cost as
// much as the encoding.
void reserveLarge(std::string& bytes, std::size_t size)
{
    bytes.reserve(size);
    constexpr std::uintptr_t Large = std::uintptr_t{2} << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(bytes.data()) + Large - 1) & ~(Large - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(bytes.data()) + size) & ~(Large - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// A record's bytes at `out`: its fields' slots, a longer record filled
// with blanks, a shorter one keeping what fits.
void encodeRecord(const VerbRecord& record, std::size_t length, char* out)
{
    FieldCodec& codec = FieldCodec::local();
    if (length < static_cast<std::size_t>(RecordBytes)) {
        char raw[RecordBytes];
        for (int i = 0; i < VerbRecord::FieldCount; ++i)
            codec.encodeInto(record.fieldView(i), raw + i * FieldCodec::SlotSize);
        std::memcpy(out, raw, length);
        return;
    }
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        codec.encodeInto(record.fieldView(i), out + i * FieldCodec::SlotSize);
    std::memset(out + RecordBytes, ' ', length - RecordBytes);
}

// The records' bytes at `out`, added to `sum` and handed to `write` in the
// order of the file as they are ready: a large batch is encoded in blocks
// on a few threads (each with its own codec), summed on one more, and
// written by the caller's thread (the only one making system calls) as
// each block is done, so that encoding, summing and writing overlap.
template <typename Write>
void encodeBatch(std::span<const VerbRecord> records, std::size_t length, char* out, Journal::Sum& sum,
                 Write&& write)
{
    constexpr std::size_t BlockRecords = 256;
    const std::size_t blocks = (records.size() + BlockRecords - 1) / BlockRecords;
    const std::size_t threads = std::min<std::size_t>({blocks, 4, std::thread::hardware_concurrency()});
    auto block = [&](std::size_t b) {
        const std::size_t first = b * BlockRecords;
        const std::size_t end = std::min(records.size(), first + BlockRecords);
        return std::pair{first, end};
    };
    auto encodeBlock = [&](std::size_t b) {
        const auto [first, end] = block(b);
        for (std::size_t i = first; i < end; ++i)
            encodeRecord(records[i], length, out + i * length);
    };
    auto bytesOf = [&](std::size_t b) {
        const auto [first, end] = block(b);
        return std::pair{out + first * length, (end - first) * length};
    };
    if (threads < 2 || blocks < 4) {
        for (std::size_t b = 0; b < blocks; ++b) {
            encodeBlock(b);
            const auto [bytes, size] = bytesOf(b);
            sum.add(bytes, size);
            write(bytes, size);
        }
        return;
    }
    std::vector<std::atomic<bool>> ready(blocks);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        try {
            for (std::size_t b; (b = next.fetch_add(1)) < blocks;) {
                encodeBlock(b);
                ready[b].store(true, std::memory_order_release);
                ready[b].notify_all();
            }
        } catch (...) {
            {
                const std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
            }
            failed = true;
            // Nothing more is waited for.
            next = blocks;
            for (std::atomic<bool>& r : ready) {
                r.store(true, std::memory_order_release);
                r.notify_all();
            }
        }
    };
    {
        std::vector<std::jthread> workers;
        for (std::size_t t = 0; t < threads; ++t)
            workers.emplace_back(work);
        // Declared after the workers: joined first, as it waits on them.
        std::jthread summing([&] {
            for (std::size_t b = 0; b < blocks; ++b) {
                ready[b].wait(false, std::memory_order_acquire);
                if (failed)
                    return;
                const auto [bytes, size] = bytesOf(b);
                sum.add(bytes, size);
            }
        });
        for (std::size_t b = 0; b < blocks; ++b) {
            ready[b].wait(false, std::memory_order_acquire);
            if (failed)
                break;
            const auto [bytes, size] = bytesOf(b);
            write(bytes, size);
        }
    } // joins the summing thread and the workers
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

VerbFile::VerbFile(SystemCalls& calls)
    : calls_(calls)
    , journal_(calls)
{
}

VerbFile::~VerbFile()
{
    // Ending without close() (after a failure) removes an empty journal as
    // close() does; one that holds a failed store's old bytes stays, for
    // the next open to put them back.
    removeJournal();
    closeAll();
}

int VerbFile::removeJournal()
{
    if (!journal_.isOpen() || journalHolds_ || replaced_)
        return 0;
    // A journal of a table replaced meanwhile may be the new table's now.
    int error = 0;
    if (!stillNamed(error)) {
        replaced_ = true;
        return 0;
    }
    return journal_.removeIfOwn();
}

bool VerbFile::stillNamed(int& error)
{
    struct stat named {};
    const int folder = nameFolder_ >= 0 ? nameFolder_ : folder_;
    if (calls_.statAt(folder, baseOf(fileName_).c_str(), &named, 0) != 0) {
        error = errno == ENOENT || errno == ENOTDIR ? 0 : errno;
        return false;
    }
    if (FileIdentity::of(named) != identity_)
        return false;
    if (nameFolder_ >= 0) {
        if (calls_.statAt(folder_, entry_.c_str(), &named, 0) != 0) {
            error = errno == ENOENT || errno == ENOTDIR ? 0 : errno;
            return false;
        }
        if (FileIdentity::of(named) != identity_)
            return false;
    }
    return true;
}

void VerbFile::closeAll()
{
    journal_.close();
    if (nameFolder_ >= 0)
        calls_.close(nameFolder_);
    if (folder_ >= 0)
        calls_.close(folder_);
    if (fd_ >= 0)
        calls_.close(fd_);
    nameFolder_ = -1;
    folder_ = -1;
    fd_ = -1;
}

void VerbFile::fail(FileError::Operation operation, int errorNumber)
{
    broken_ = true;
    throw FileError(operation, fileName_, errorNumber);
}

void VerbFile::open(const std::string& fileName, int recordLength)
{
    openAs(fileName, recordLength, Access::Write);
}

void VerbFile::openToRead(const std::string& fileName, int recordLength)
{
    openAs(fileName, recordLength, Access::Read);
}

void VerbFile::changed()
{
    static std::atomic<std::uint64_t> last{0};
    generation_ = ++last;
}

void VerbFile::openAs(const std::string& fileName, int recordLength, Access access)
{
    changed();
    fileName_ = fileName;
    recordLength_ = recordLength;
    broken_ = false;
    journalHolds_ = false;
    replaced_ = false;
    readOnly_ = access == Access::Read;
    setAsideJournal_.clear();
    // A pipe would block the open until a writer came: it is refused below.
    const int mode = readOnly_ ? O_RDONLY : O_RDWR | O_CREAT;
    int fd = calls_.open(fileName.c_str(), mode | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        fail(FileError::Operation::Open, errno);
    fd_ = fd;
    try {
        struct stat st {};
        if (calls_.fstat(fd, &st) != 0)
            fail(FileError::Operation::Length, errno);
        // A folder opens read only: refused as the open for writing refuses it.
        if (readOnly_ && S_ISDIR(st.st_mode))
            fail(FileError::Operation::Open, EISDIR);
        // A pipe or a device reads as an empty table and swallows every
        // store: refused before anything is typed.
        if (const FileError::Kind kind = FileError::kindOfMode(st.st_mode); kind != FileError::Kind::None)
            throw FileError(FileError::Operation::NotAFile, fileName_, kind);
        identity_ = FileIdentity::of(st);
        openedLength_ = static_cast<std::int64_t>(st.st_size);
        if (calls_.setStatusFlags(fd, 0) != 0)
            fail(FileError::Operation::Open, errno);
        if (calls_.flock(fd, (readOnly_ ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0)
            fail(FileError::Operation::Lock, errno);
        // The journal goes beside the real file: through a link at the
        // name the table has a journal only where the link leads.
        struct stat named {};
        if (calls_.statAt(AT_FDCWD, fileName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
            fail(FileError::Operation::Open, errno);
        const std::string real = realName(named, fd_);
        entry_ = baseOf(real);
        journalName_ = journalNameOf(real);
        // The folders stay open: the names are looked up in them, not in
        // whatever the working folder is at the time.
        const int folder = calls_.open(folderOf(real).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (folder < 0)
            fail(FileError::Operation::Open, errno);
        folder_ = folder;
        if (S_ISLNK(named.st_mode)) {
            const int nameFolder = calls_.open(folderOf(fileName_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
            if (nameFolder < 0)
                fail(FileError::Operation::Open, errno);
            nameFolder_ = nameFolder;
            int error = 0;
            if (!stillNamed(error))
                fail(error ? FileError::Operation::Open : FileError::Operation::Replaced, error);
        }
        // Only the holder of the lock may look at the journal.
        if (readOnly_)
            checkJournal();
        else
            openJournal();
    } catch (const FileError&) {
        broken_ = true;
        closeAll();
        throw;
    }
}

std::string VerbFile::realName(const struct stat& named, int fd)
{
    if (!S_ISLNK(named.st_mode))
        return fileName_;
    // The kernel's own name for the open file, else the name resolved again.
    std::string link(PATH_MAX, '\0');
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(self.c_str(), link.data(), link.size());
    if (size > 0 && static_cast<std::size_t>(size) < link.size() && link[0] == '/') {
        link.resize(static_cast<std::size_t>(size));
        return link;
    }
    if (char* real = ::realpath(fileName_.c_str(), nullptr)) {
        link = real;
        std::free(real);
        return link;
    }
    fail(FileError::Operation::Open, errno);
}

Journal::DataFile VerbFile::dataFile()
{
    struct statfs fs {};
    if (calls_.fstatfs(fd_, &fs) != 0)
        fail(FileError::Operation::Open, errno);
    return {identity_, inodesAreStable(fs), openedLength_, [this](std::int64_t offset, std::size_t size) {
        std::string bytes(size, '\0');
        std::size_t got = 0;
        if (int error = readFrom(fd_, offset, bytes.data(), size, got))
            fail(FileError::Operation::Open, error);
        bytes.resize(got);
        return bytes;
    }};
}

// No writer can be under way beside the shared lock: a journal holds
// what a crash left.
void VerbFile::checkJournal()
{
    if (!journal_.openToRead(folder_, journalNameOf(entry_), journalName_, identity_))
        return;
    JournalEntry entry;
    const Journal::Content content = journal_.read(recordLength_, entry, FileError::Operation::Open);
    if (content == Journal::Content::Whole && Journal::examine(entry, dataFile()) == Journal::Finding::Torn)
        throw FileError(FileError::Operation::TornStore, fileName_, 0);
    // Read through only, so its close has nothing to report.
    journal_.close();
}

// Opens the journal for this session, creating it, and deals with what it
// holds. A journal that cannot be had now would fail the first store,
// after the user has typed: it fails the start instead.
void VerbFile::openJournal()
{
    journal_.open(folder_, journalNameOf(entry_), journalName_, identity_);
    rollBack();
    // The journal's entry in the folder must outlast a power cut too.
    syncFolder();
}

void VerbFile::rollBack()
{
    constexpr auto Open = FileError::Operation::Open;
    JournalEntry entry;
    switch (journal_.read(recordLength_, entry, Open)) {
    case Journal::Content::Empty:
        return;
    case Journal::Content::Unfinished:
        // Cut while it was written, before the record was touched.
        journal_.empty(Open);
        return;
    case Journal::Content::Invalid:
        setAsideJournal_ = journal_.setAside(identity_);
        return;
    case Journal::Content::Whole:
        break;
    }
    switch (Journal::examine(entry, dataFile())) {
    case Journal::Finding::Untouched:
    case Journal::Finding::Landed:
        break;
    case Journal::Finding::Torn: {
        std::size_t done = 0;
        if (int error = writeTo(fd_, entry.offset, entry.oldBytes.data(), entry.oldBytes.size(), done))
            fail(Open, error);
        if (openedLength_ > entry.oldLength && calls_.ftruncate(fd_, static_cast<off_t>(entry.oldLength)) != 0)
            fail(Open, errno);
        if (calls_.fdatasync(fd_) != 0)
            fail(Open, errno);
        break;
    }
    case Journal::Finding::NotItsStore:
        setAsideJournal_ = journal_.setAside(identity_);
        return;
    }
    journal_.empty(Open);
}

void VerbFile::syncFolder()
{
    if (calls_.fsync(folder_) != 0)
        fail(FileError::Operation::Open, errno);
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

void VerbFile::readFields(std::int64_t first, std::int64_t count, int fieldCount, char16_t* out)
{
    static_assert(VerbRecord::FieldWidth == FieldCodec::SlotSize, "a slot never reads as more units than its bytes");
    constexpr int Width = VerbRecord::FieldWidth;
    // A block small enough to stay in the processor's cache.
    constexpr std::int64_t BlockRecords = 128;
    const std::size_t length = static_cast<std::size_t>(recordLength_);
    std::vector<char> block(static_cast<std::size_t>(std::min(BlockRecords, std::max<std::int64_t>(count, 1))) * length);
    FieldCodec& codec = FieldCodec::local();
    for (std::int64_t done = 0; done < count;) {
        const std::int64_t n = std::min(BlockRecords, count - done);
        const std::size_t size = static_cast<std::size_t>(n) * length;
        const std::size_t got = readAt((first + done - 1) * recordLength_, block.data(), size);
        std::memset(block.data() + got, ' ', size - got);
        for (std::int64_t i = 0; i < n; ++i) {
            const char* raw = block.data() + static_cast<std::size_t>(i) * length;
            for (int f = 0; f < fieldCount; ++f) {
                std::size_t units = codec.decode(raw + f * FieldCodec::SlotSize, FieldCodec::SlotSize, out);
                std::fill(out + units, out + Width, u' ');
                out += Width;
            }
        }
        done += n;
    }
}

void VerbFile::readRecords(std::int64_t first, std::int64_t count, char* out)
{
    const std::size_t size = static_cast<std::size_t>(count) * static_cast<std::size_t>(recordLength_);
    const std::size_t got = readAt((first - 1) * recordLength_, out, size);
    std::memset(out + got, ' ', size - got);
}

void VerbFile::read(std::int64_t n, VerbRecord& record)
{
    std::vector<char> raw(static_cast<std::size_t>(recordLength_ > RecordBytes ? recordLength_ : RecordBytes), ' ');
    std::size_t got = readAt((n - 1) * recordLength_, raw.data(), static_cast<std::size_t>(recordLength_));
    // What the file does not have reads as blanks.
    std::memset(raw.data() + got, ' ', raw.size() - got);
    FieldCodec& codec = FieldCodec::local();
    for (int i = 0; i < VerbRecord::FieldCount; ++i)
        record.setField(i, codec.decode(raw.data() + i * FieldCodec::SlotSize));
}

void VerbFile::write(std::int64_t n, const VerbRecord& record)
{
    changed();
    if (broken_ || readOnly_)
        throw FileError(FileError::Operation::Write, fileName_, readOnly_ ? EBADF : EIO);
    try {
        commit(entryFor(n, record));
    } catch (const FileError&) {
        broken_ = true;
        throw;
    }
}

void VerbFile::append(std::span<const VerbRecord> records)
{
    changed();
    if (broken_ || readOnly_)
        throw FileError(FileError::Operation::Write, fileName_, readOnly_ ? EBADF : EIO);
    if (records.empty())
        return;
    // Refused whole, not cut at the limit, and the file stays usable.
    if (recordCount(length(), recordLength_) + static_cast<std::int64_t>(records.size()) > MaxRecords)
        throw FileError(FileError::Operation::Write, fileName_, FileError::Kind::TooManyRecords);
    if (records.size() == 1) {
        write(recordCount(length(), recordLength_) + 1, records.front());
        return;
    }
    try {
        JournalEntry entry;
        entry.file = identity_;
        entry.recordLength = recordLength_;
        entry.oldLength = namedLength();
        const std::int64_t last = recordCount(entry.oldLength, recordLength_);
        entry.records = static_cast<std::int64_t>(records.size());
        entry.offset = last * recordLength_;
        const std::size_t length = static_cast<std::size_t>(recordLength_);
        // The rest of a last record cut short, which the append writes over.
        entry.oldBytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(entry.oldLength - entry.offset, 0)));
        entry.oldBytes.resize(readAt(entry.offset, entry.oldBytes.data(), entry.oldBytes.size()));
        reserveLarge(entry.newBytes, records.size() * length);
        entry.newBytes.resize(records.size() * length);
        // The journal is written as the records are encoded; it means
        // nothing until its sum ends it.
        Journal::Sum sum(entry);
        journalHolds_ = true;
        journal_.begin(entry);
        encodeBatch(records, length, entry.newBytes.data(), sum,
                    [&](const char* bytes, std::size_t size) { journal_.write(bytes, size); });
        journal_.finish(sum);
        storeHeld(entry);
    } catch (const FileError&) {
        broken_ = true;
        throw;
    }
}

void VerbFile::writeBatch(std::span<const NumberedRecord> records)
{
    if (broken_ || readOnly_)
        throw FileError(FileError::Operation::Write, fileName_, readOnly_ ? EBADF : EIO);
    if (records.empty())
        return;
    std::int64_t first = records.front().number;
    std::int64_t last = first;
    for (const NumberedRecord& r : records) {
        first = std::min(first, r.number);
        last = std::max(last, r.number);
    }
    if (first < 1 || last > MaxRecords || first > recordCount(length(), recordLength_) + 1)
        throw FileError(FileError::Operation::Write, fileName_, FileError::Kind::TooManyRecords);
    try {
        JournalEntry entry;
        entry.file = identity_;
        entry.recordLength = recordLength_;
        entry.oldLength = namedLength();
        entry.records = last - first + 1;
        entry.batch = true;
        entry.offset = (first - 1) * recordLength_;
        const std::size_t span = static_cast<std::size_t>(Journal::span(entry));
        entry.oldBytes.resize(static_cast<std::size_t>(
            std::clamp<std::int64_t>(entry.oldLength - entry.offset, 0, static_cast<std::int64_t>(span))));
        entry.oldBytes.resize(readAt(entry.offset, entry.oldBytes.data(), entry.oldBytes.size()));
        // What the batch leaves alone is written back as it is; past the end
        // a record reads as blanks, as read() takes it.
        entry.newBytes = entry.oldBytes;
        entry.newBytes.resize(span, ' ');
        const std::size_t length = static_cast<std::size_t>(recordLength_);
        for (const NumberedRecord& r : records)
            encodeInto(r.record, entry.newBytes.data() + static_cast<std::size_t>(r.number - first) * length);
        commit(entry);
    } catch (const FileError&) {
        broken_ = true;
        throw;
    }
}

void VerbFile::commit(const JournalEntry& entry)
{
    // The journal on the disk before the record is touched; it is
    // empty between stores, so nothing of an earlier entry is left.
    journalHolds_ = true;
    journal_.hold(entry);
    storeHeld(entry);
}

void VerbFile::storeHeld(const JournalEntry& entry)
{
    storeRecord(entry);
    try {
        journal_.empty(FileError::Operation::Write);
    } catch (const FileError&) {
        undo(entry);
        throw;
    }
    journalHolds_ = false;
}

void VerbFile::encodeInto(const VerbRecord& record, char* out)
{
    encodeRecord(record, static_cast<std::size_t>(recordLength_), out);
}

JournalEntry VerbFile::entryFor(std::int64_t n, const VerbRecord& record)
{
    JournalEntry entry;
    entry.file = identity_;
    entry.recordLength = recordLength_;
    entry.offset = (n - 1) * recordLength_;
    entry.newBytes.resize(static_cast<std::size_t>(recordLength_));
    encodeInto(record, entry.newBytes.data());
    entry.oldLength = namedLength();
    entry.oldBytes.resize(static_cast<std::size_t>(recordLength_));
    entry.oldBytes.resize(readAt(entry.offset, entry.oldBytes.data(), entry.oldBytes.size()));
    return entry;
}

std::int64_t VerbFile::namedLength()
{
    // Editors and sync tools put a new file in place by renaming it over
    // the name: a store into the old one would be lost without a word.
    struct stat st {};
    if (calls_.fstat(fd_, &st) != 0)
        fail(FileError::Operation::Length, errno);
    int error = 0;
    if (!stillNamed(error) || st.st_nlink == 0) {
        if (error != 0)
            fail(FileError::Operation::Write, error);
        replaced_ = true;
        fail(FileError::Operation::Replaced, 0);
    }
    return static_cast<std::int64_t>(st.st_size);
}

// From here a failure puts the old record back, so that a store told as
// failed changed nothing; should that fail too, the journal is kept for
// the next open.
void VerbFile::storeRecord(const JournalEntry& entry)
{
    std::size_t done = 0;
    if (int error = writeTo(fd_, entry.offset, entry.newBytes.data(), entry.newBytes.size(), done)) {
        // A write that wrote nothing left the file as it was.
        if (done > 0)
            undo(entry);
        else if (journal_.tryEmpty())
            journalHolds_ = false;
        fail(FileError::Operation::Write, error);
    }
    if (calls_.fdatasync(fd_) != 0) {
        const int error = errno;
        undo(entry);
        fail(FileError::Operation::Sync, error);
    }
}

bool VerbFile::undo(const JournalEntry& entry)
{
    std::size_t undone = 0;
    const bool back = writeTo(fd_, entry.offset, entry.oldBytes.data(), entry.oldBytes.size(), undone) == 0
        && (entry.oldLength >= entry.offset + Journal::span(entry)
            || calls_.ftruncate(fd_, static_cast<off_t>(entry.oldLength)) == 0)
        && calls_.fdatasync(fd_) == 0;
    // A journal left holding the store would be applied again at the next
    // open, to whatever file then bears the name.
    if (back && journal_.tryEmpty())
        journalHolds_ = false;
    return back;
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
    changed();
    if (fd_ < 0)
        return;
    // The journal goes first, while the lock still keeps others out; after
    // a failed store it may hold the old record, so it stays.
    int error = 0;
    std::string about = fileName_;
    if ((error = removeJournal()) != 0)
        about = journal_.name();
    if (const int closed = journal_.close(); closed != 0 && error == 0) {
        error = closed;
        about = journal_.name();
    }
    // Nothing was written through the folders, so their close has nothing to report.
    if (nameFolder_ >= 0)
        calls_.close(nameFolder_);
    if (folder_ >= 0)
        calls_.close(folder_);
    nameFolder_ = -1;
    folder_ = -1;
    const int fd = fd_;
    fd_ = -1;
    if (calls_.close(fd) != 0 && error == 0) {
        error = errno;
        about = fileName_;
    }
    if (error != 0) {
        broken_ = true;
        throw FileError(FileError::Operation::Close, about, error);
    }
}

bool VerbFile::nameLeadsToAnotherFile() const
{
    if (fd_ < 0)
        return false;
    struct stat named {};
    const int folder = nameFolder_ >= 0 ? nameFolder_ : folder_;
    if (::fstatat(folder, baseOf(fileName_).c_str(), &named, 0) != 0)
        return false;
    return FileIdentity::of(named) != identity_;
}

namespace {

bool readsAsText(const char* record, int recordLength)
{
    FieldCodec& codec = FieldCodec::local();
    char16_t units[FieldCodec::SlotSize];
    for (int at = 0; at + FieldCodec::SlotSize <= recordLength; at += FieldCodec::SlotSize) {
        const std::size_t n = codec.decode(record + at, FieldCodec::SlotSize, units);
        if (std::find(units, units + n, u'\uFFFD') != units + n)
            return false;
    }
    return true;
}

} // namespace

void VerbFile::compareWith(int fd, Replacement& out)
{
    // Blocks, so that a whole table costs two passes and little memory.
    constexpr std::int64_t BlockRecords = 128;
    const std::size_t length = static_cast<std::size_t>(recordLength_);
    std::vector<char> mine(static_cast<std::size_t>(BlockRecords) * length);
    std::vector<char> theirs(mine.size());
    const std::int64_t last = std::max(out.oldCount, out.newCount);
    for (std::int64_t first = 1; first <= last; first += BlockRecords) {
        const std::int64_t n = std::min(BlockRecords, last - first + 1);
        const std::size_t size = static_cast<std::size_t>(n) * length;
        // As the list read them: blanks where the open file ends.
        std::size_t got = readAt((first - 1) * recordLength_, mine.data(), size);
        std::memset(mine.data() + got, ' ', size - got);
        got = 0;
        if (int error = readFrom(fd, (first - 1) * recordLength_, theirs.data(), size, got))
            fail(FileError::Operation::Read, error);
        for (std::int64_t i = 0; i < n && first + i <= out.newCount; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) * length;
            if (at + length > got)
                break;
            const bool held = first + i <= out.oldCount;
            if (held && std::memcmp(mine.data() + at, theirs.data() + at, length) == 0)
                continue;
            // What the open file held already was taken as it is; what is
            // new must be text: bytes of another kind of file are not.
            if (!readsAsText(theirs.data() + at, recordLength_)) {
                out.refusal = Replacement::Refusal::Foreign;
                return;
            }
            if (held)
                out.changed.push_back(first + i);
        }
        if (got < size && first + n - 1 <= out.newCount) {
            // Shorter than its length said: cut while we read.
            out.refusal = Replacement::Refusal::PartialRecord;
            return;
        }
    }
}

Replacement VerbFile::reopenReplaced()
{
    using Refusal = Replacement::Refusal;
    if (fd_ < 0 || readOnly_)
        throw FileError(FileError::Operation::Write, fileName_, EBADF);
    Replacement out;
    out.oldCount = recordCount(length(), recordLength_);
    out.newCount = out.oldCount;
    struct Held {
        SystemCalls& calls;
        int fd = -1;
        ~Held()
        {
            if (fd >= 0)
                calls.close(fd);
        }
    } held {calls_}, folder {calls_}, nameFolder {calls_};
    // No O_CREAT: a name with nothing at it is no table.
    held.fd = calls_.open(fileName_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK, 0);
    if (held.fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            out.refusal = Refusal::Gone;
            return out;
        }
        if (errno == EISDIR || errno == ENXIO) {
            out.refusal = Refusal::NotAFile;
            return out;
        }
        fail(FileError::Operation::Open, errno);
    }
    struct stat st {};
    if (calls_.fstat(held.fd, &st) != 0)
        fail(FileError::Operation::Length, errno);
    if (FileError::kindOfMode(st.st_mode) != FileError::Kind::None) {
        out.refusal = Refusal::NotAFile;
        return out;
    }
    if (FileIdentity::of(st) == identity_) {
        out.refusal = Refusal::NotReplaced;
        return out;
    }
    const std::int64_t size = static_cast<std::int64_t>(st.st_size);
    out.newCount = size / recordLength_;
    if (size == 0)
        out.refusal = Refusal::Empty;
    else if (size % recordLength_ != 0)
        out.refusal = Refusal::PartialRecord;
    else if (out.newCount > MaxRecords)
        out.refusal = Refusal::TooManyRecords;
    if (out.refusal != Refusal::None)
        return out;
    if (calls_.setStatusFlags(held.fd, 0) != 0)
        fail(FileError::Operation::Open, errno);
    if (calls_.flock(held.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            fail(FileError::Operation::Lock, errno);
        out.refusal = Refusal::Locked;
        return out;
    }
    compareWith(held.fd, out);
    if (out.refusal != Refusal::None) {
        out.changed.clear();
        return out;
    }
    // The new file's journal goes beside it, as at open.
    struct stat named {};
    if (calls_.statAt(AT_FDCWD, fileName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        fail(FileError::Operation::Open, errno);
    const std::string real = realName(named, held.fd);
    folder.fd = calls_.open(folderOf(real).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder.fd < 0)
        fail(FileError::Operation::Open, errno);
    if (S_ISLNK(named.st_mode)) {
        nameFolder.fd = calls_.open(folderOf(fileName_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
        if (nameFolder.fd < 0)
            fail(FileError::Operation::Open, errno);
    }

    // From here the old file is let go: its lock with its descriptor, and
    // the journal, which stays (it may be a copy's of the new table).
    journal_.close();
    if (nameFolder_ >= 0)
        calls_.close(nameFolder_);
    if (folder_ >= 0)
        calls_.close(folder_);
    calls_.close(fd_);
    fd_ = std::exchange(held.fd, -1);
    folder_ = std::exchange(folder.fd, -1);
    nameFolder_ = std::exchange(nameFolder.fd, -1);
    identity_ = FileIdentity::of(st);
    openedLength_ = size;
    entry_ = baseOf(real);
    journalName_ = journalNameOf(real);
    replaced_ = false;
    broken_ = false;
    journalHolds_ = false;
    setAsideJournal_.clear();
    // Another table now: what was read from the old one (a search's hits)
    // no longer holds.
    changed();
    try {
        openJournal();
    } catch (const FileError&) {
        broken_ = true;
        throw;
    }
    return out;
}

} // namespace verbdata
